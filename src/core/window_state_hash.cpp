// Window::stateHash: the digest of everything the simulation holds, for replays, lockstep checks
// and tests of determinism.
#include "base/state_hasher.h"
#include "core/random.h"
#include "core/window.h"
#include "graphics/camera.h"

namespace {

void hashVec3(StateHasher& hasher, const glm::vec3& v) {
    hasher.addFloat(v.x);
    hasher.addFloat(v.y);
    hasher.addFloat(v.z);
}

// The pose the camera has and the one it moves to; a marker alone without a camera (a windowless
// window has none).
void hashCamera(StateHasher& hasher, const Camera* camera) {
    hasher.addBool(camera != nullptr);
    if (!camera) return;
    hashVec3(hasher, camera->currentPosition);
    hashVec3(hasher, camera->currentDirection);
    hashVec3(hasher, camera->currentUpVector);
    hashVec3(hasher, camera->targetPosition);
    hashVec3(hasher, camera->targetDirection);
    hashVec3(hasher, camera->targetUpVector);
}

}  // namespace

// The speed factor, the pause and the frame-rate floor are left out: they decide how many steps
// run per second of real time, not what a step does.
std::uint64_t Window::stateHash() const {
    StateHasher hasher;
    hasher.addI64(simulationTime);
    hasher.addI64(simulationStep);
    hasher.addI32(simulationStepTime);
    engine_random::hashState(hasher);
    hashCamera(hasher, camera.get());
    hasher.addSize(liveCount());
    forEachInOrder([&hasher](const Component& component) { component.hashState(hasher); });
    return hasher.digest();
}
