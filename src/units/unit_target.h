// What a unit moves toward: another unit or a fixed point of the terrain.
#pragma once

#include <glm/glm.hpp>

#include "core/camera_target.h"

// A camera target too: a camera may follow what a unit may walk to, and one base keeps a unit to
// one table pointer for both (the step reads every unit, so its size counts).
class TargetInterface : public CameraTarget {
public:
    virtual ~TargetInterface() = default;
    // World units per second.
    virtual glm::vec2 getVelocity() = 0;
    virtual glm::vec2 getPosition() = 0;
    // False once the target no longer exists (a deleted unit): followers then stop.
    virtual bool isValid() = 0;
};

// A point on the ground, owned by the unit that walks to it.
class StaticTarget : public TargetInterface {
public:
    explicit StaticTarget(glm::vec2 position) : position(position) {}

    glm::vec2 getVelocity() override { return glm::vec2(0.0f); }
    glm::vec2 getPosition() override { return position; }
    glm::vec2 cameraTargetPosition() const override { return position; }
    bool isValid() override { return true; }

    glm::vec2 position;
};
