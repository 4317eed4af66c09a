// CameraTarget: something a camera can follow, seen only through where it stands.
#pragma once

#include <glm/glm.hpp>

// The camera holds its target weakly and reads its ground position every frame: a camera of the
// terrain follows a unit without knowing what a unit is.
class CameraTarget {
public:
    virtual ~CameraTarget() = default;
    // The point of the ground plane (x, y) the camera aims at, taken as it comes (it may be
    // anywhere, or not finite: the camera keeps its aim on its own terrain).
    virtual glm::vec2 cameraTargetPosition() const = 0;
};
