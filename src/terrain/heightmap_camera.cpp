// HeightmapCamera: aim point clamping, panning, and the orbit pose computed every frame.
#include "terrain/heightmap_camera.h"

#include <cmath>
#include <stdexcept>

#include "base/finite.h"
#include "base/state_bytes.h"

namespace {

// Turns an aim point on the terrain, a radius and two angles in degrees into the pose the base
// camera steers toward. Each update first settles the aim (followed target, clamping, ground
// height), then derives position, direction and up vector, and hands over to Camera::update last,
// so that it works from this frame's target pose. The setters change only the orbit values. The
// pose functions copy or serialise those same values after the base camera's own.
constexpr float radiansPerDegree = 0.017453292f;
using finite_values::requireFinite;

void setFinite(float& field, float value, const char* what) {
    requireFinite(value, what);
    field = value;
}

std::shared_ptr<Heightmap> checkedHeightmap(std::shared_ptr<Heightmap> heightmap) {
    if (!heightmap) throw std::invalid_argument("Invalid Heightmap object");
    return heightmap;
}

}  // namespace

HeightmapCamera::HeightmapCamera(std::shared_ptr<Heightmap> terrain) : heightmap(checkedHeightmap(std::move(terrain))) {
    aim2DPosition = glm::vec2(heightmap->grid().getNbVertices() - 1) * 0.5f;
}

void HeightmapCamera::clampAim() {
    // Read afresh on each call, so a resized terrain is respected: 101 vertices along x allow 0 to
    // 100.
    const glm::vec2 last(heightmap->grid().getNbVertices() - 1);
    // NaN fails both comparisons and lands on 0: the setters refuse it, but a followed unit's
    // position is taken as it comes.
    aim2DPosition.x = aim2DPosition.x > 0.0f ? std::min(aim2DPosition.x, last.x) : 0.0f;
    aim2DPosition.y = aim2DPosition.y > 0.0f ? std::min(aim2DPosition.y, last.y) : 0.0f;
}

void HeightmapCamera::setAim2DPosition(glm::vec2 position) {
    requireFinite(position, "Camera aim point");
    aim2DPosition = position;
    clampAim();
}

void HeightmapCamera::setRadius(float value) { setFinite(radius, value, "Camera radius"); }
void HeightmapCamera::setTheta(float degrees) { setFinite(theta, degrees, "Camera theta"); }
void HeightmapCamera::setPhi(float degrees) { setFinite(phi, degrees, "Camera phi"); }
void HeightmapCamera::setAdditionalHeight(float value) { setFinite(additionalHeight, value, "Camera additional height"); }

void HeightmapCamera::translateInCameraCoordinates(float dx, float dy) {
    requireFinite(glm::vec2(dx, dy), "Camera pan");
    const float a = (90.0f + theta) * radiansPerDegree;
    // At the default theta of -90 the angle a is 0, so dx adds to x and dy subtracts from y.
    aim2DPosition.x += dx * std::cos(a) + dy * std::sin(a);
    aim2DPosition.y += dx * std::sin(a) - dy * std::cos(a);
    clampAim();
}

void HeightmapCamera::update(int msElapsed) {
    // Never throws inside the loop: a unit that walked to infinity is clamped like any other.
    if (auto target = lockedOnTarget.lock()) {
        aim2DPosition = target->cameraTargetPosition();
        clampAim();
    }
    // Needs the clamped aim point. When following is off, aimHeight keeps its last value.
    if (followTerrainHeight) aimHeight = heightmap->grid().getHeight(aim2DPosition);
    const glm::vec3 centre(aim2DPosition, aimHeight + additionalHeight);
    const float p = phi * radiansPerDegree, t = theta * radiansPerDegree;
    // The defaults (radius 15, theta -90, phi 60) give about (0, -13, 7.5): phi is measured from
    // the vertical.
    const glm::vec3 offset = radius * glm::vec3(std::sin(p) * std::cos(t), std::sin(p) * std::sin(t), std::cos(p));
    targetPosition = centre + offset;
    // A zero radius (or non-finite angles) leaves no direction to look along: keep the last one.
    const glm::vec3 towardCentre = centre - targetPosition;
    const float length = glm::length(towardCentre);
    if (length > 0.0f && std::isfinite(length)) targetDirection = glm::normalize(towardCentre);
    // Without the half fov the up vector would be perpendicular to the line of sight. With phi 60
    // and fov 60, alpha is 0 and up is (0, 0, 1).
    const float alpha = (0.5f * fov + phi - 90.0f) * radiansPerDegree;
    targetUpVector = glm::vec3(std::cos(t) * std::sin(alpha), std::sin(t) * std::sin(alpha), std::cos(alpha));
    Camera::update(msElapsed);
}

void HeightmapCamera::takePose(const Camera& saved) {
    Camera::takePose(saved);
    // Another kind of camera supplies only the base pose. The terrain is not taken over in either
    // case.
    const auto* orbit = dynamic_cast<const HeightmapCamera*>(&saved);
    if (!orbit) return;
    aim2DPosition = orbit->aim2DPosition;
    aimHeight = orbit->aimHeight;
    followTerrainHeight = orbit->followTerrainHeight;
    radius = orbit->radius;
    theta = orbit->theta;
    phi = orbit->phi;
    additionalHeight = orbit->additionalHeight;
    lockedOnTarget = orbit->lockedOnTarget;
}

void HeightmapCamera::writePose(StateWriter& out) const {
    Camera::writePose(out);
    out.vec2(aim2DPosition), out.f32(aimHeight), out.boolean(followTerrainHeight);
    out.f32(radius), out.f32(theta), out.f32(phi), out.f32(additionalHeight);
}

std::shared_ptr<Camera> HeightmapCamera::readPose(StateReader& in) const {
    // The copy supplies what the bytes lack, the terrain and the followed target, and leaves this
    // camera untouched.
    auto pose = std::make_shared<HeightmapCamera>(*this);
    pose->readPoseValues(in);
    // Must read in the order writePose writes.
    pose->aim2DPosition = in.vec2(), pose->aimHeight = in.f32(), pose->followTerrainHeight = in.boolean();
    pose->radius = in.f32(), pose->theta = in.f32(), pose->phi = in.f32(), pose->additionalHeight = in.f32();
    return pose;
}
