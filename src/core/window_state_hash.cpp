// Window::stateHash: the digest of everything the simulation holds, for replays, lockstep checks
// and tests of determinism.
#include "base/state_hasher.h"
#include "core/class_name.h"
#include "core/random.h"
#include "core/window.h"

// Left out: the speed factor, the pause and the frame-rate floor, which decide how many steps run
// per second of real time, not what a step does; and the camera. No step reads or moves the
// camera: scripts and input aim it and frames move it toward its aim, so its pose depends on how
// often frames are drawn, a windowed window has one from the start and a windowless one none,
// and the same match must hash the same in both.
std::uint64_t Window::stateHash() const {
    StateHasher hasher;
    hasher.addI64(simulationTime);
    hasher.addI64(simulationStep);
    hasher.addI32(simulationStepTime);
    engine_random::hashState(hasher);
    hasher.addSize(liveCount());
    forEachInOrder([&hasher](const Component& component) { component.hashState(hasher); });
    return hasher.digest();
}

std::vector<Window::ComponentHash> Window::componentHashes() const {
    std::vector<ComponentHash> hashes;
    forEachInOrder([&hashes](const Component& component) {
        StateHasher hasher;
        component.hashState(hasher);
        hashes.push_back({className(component), hasher.digest()});
    });
    return hashes;
}
