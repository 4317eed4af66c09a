// Frustum: the six planes of a view-projection matrix, to tell boxes that cannot appear on the
// screen from those that may.
#pragma once

#include <array>

#include <glm/glm.hpp>

class Frustum {
public:
    // The planes of clip space (-w <= x, y, z <= w) taken back to world space through
    // `viewProjection` (Gribb and Hartmann's extraction); the normals point inward.
    explicit Frustum(const glm::mat4& viewProjection);

    // False only when the axis-aligned box [low, high] lies wholly outside one plane: a box that
    // straddles a corner of the frustum without touching it may still answer true, which costs
    // a draw but never hides what should be seen.
    bool mayContainBox(glm::vec3 low, glm::vec3 high) const;

private:
    std::array<glm::vec4, 6> planes;
};
