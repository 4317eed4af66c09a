// Frustum: plane extraction and the box test.
#include "maths/frustum.h"

Frustum::Frustum(const glm::mat4& m) {
    // Row i of the matrix (GLM stores columns): clip coordinate i of a point p is dot(row_i, p).
    const auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 w = row(3);
    for (int axis = 0; axis < 3; ++axis) {
        planes[2 * axis] = w + row(axis);
        planes[2 * axis + 1] = w - row(axis);
    }
}

bool Frustum::mayContainBox(glm::vec3 low, glm::vec3 high) const {
    for (const glm::vec4& plane : planes) {
        // The corner of the box farthest along the plane's normal: if even that one is behind
        // the plane, the whole box is.
        const glm::vec3 corner(plane.x >= 0.0f ? high.x : low.x, plane.y >= 0.0f ? high.y : low.y,
                               plane.z >= 0.0f ? high.z : low.z);
        if (glm::dot(glm::vec3(plane), corner) + plane.w < 0.0f) return false;
    }
    return true;
}
