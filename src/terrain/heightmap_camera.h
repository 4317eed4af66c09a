// HeightmapCamera: the strategy camera that orbits a point of the terrain, pans in screen
// directions, rides the ground's height and follows a target (a unit).
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "core/camera_target.h"
#include "graphics/camera.h"
#include "terrain/heightmap.h"

// Every frame the orbit gives the base camera its target pose, and the base camera interpolates
// toward it: switching from another camera blends smoothly into the orbit.
class HeightmapCamera : public Camera {
public:
    // std::invalid_argument "Invalid Heightmap object" for an empty terrain.
    explicit HeightmapCamera(std::shared_ptr<Heightmap> heightmap);
    HeightmapCamera(const HeightmapCamera&) = default;

    void update(int msElapsed) override;
    std::shared_ptr<Camera> savePose() const override { return std::make_shared<HeightmapCamera>(*this); }
    // The orbit too when `saved` is a HeightmapCamera's pose.
    void takePose(const Camera& saved) override;
    void writePose(StateWriter& out) const override;
    std::shared_ptr<Camera> readPose(StateReader& in) const override;

    // The setters refuse a NaN or an infinity with std::invalid_argument and change nothing: the
    // orbit would put the camera nowhere and every frame would come out empty. Finite values
    // have no limits.
    // Pans the aim point by (dx, dy) world units: dx to the right of the view, dy toward the
    // bottom of the screen.
    void translateInCameraCoordinates(float dx, float dy);
    void setAim2DPosition(glm::vec2 position);
    void setRadius(float value);
    void setTheta(float degrees);
    void setPhi(float degrees);
    void setAdditionalHeight(float value);
    // What the aim point follows every frame, held weakly; empty for none.
    std::shared_ptr<CameraTarget> getLockedOnTarget() const { return lockedOnTarget.lock(); }
    void setLockedOnTarget(const std::shared_ptr<CameraTarget>& target) { lockedOnTarget = target; }
    // Keeps the aim point inside [0, nx - 1] x [0, ny - 1] of the terrain as it is now.
    void clampAim();

    glm::vec2 aim2DPosition{0.0f, 0.0f};
    float aimHeight = 0.0f;
    bool followTerrainHeight = false;
    float radius = 15.0f;
    float theta = -90.0f;
    float phi = 60.0f;
    float additionalHeight = 0.0f;
    std::shared_ptr<Heightmap> heightmap;
    std::weak_ptr<CameraTarget> lockedOnTarget;
};
