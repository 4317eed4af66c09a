// Small numeric helpers of the unit code: conversions that stay defined for any float a script
// can produce, and the angle conventions units and their drawing share.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/glm.hpp>

#include "base/finite.h"
#include "base/saturated.h"

namespace unit_math {

constexpr float degreesPerRadian = 57.29578f;

// Truncation toward zero, saturated to the 32-bit range; NaN gives 0.
inline std::int32_t saturatedInt(double value) { return saturated::toInt32(value); }
inline std::int32_t saturatedInt(std::int64_t value) { return saturated::toInt32(value); }

using finite_values::isFinite;
using finite_values::requireFinite;

// The signed angle in radians that turns u onto v, for unit vectors: positive counter-clockwise.
inline float orientedAngle(glm::vec2 u, glm::vec2 v) {
    const float angle = std::acos(glm::clamp(glm::dot(u, v), -1.0f, 1.0f));
    return u.x * v.y - v.x * u.y > 0.0f ? angle : -angle;
}

// Into [0, 360], in single precision as units have always done it: a negative multiple of 360
// becomes 360, not 0. Angles so large that the float arithmetic loses the remainder fall back to
// a double-precision remainder.
inline float normalizeAngle(float x) {
    // Where the arithmetic below gives x back exactly: most calls, once per unit per frame.
    if (x >= 0.0f && x < 360.0f) return x;
    float result;
    if (x < 0.0f) {
        result = x + (std::trunc(-x / 360.0f) * 360.0f + 360.0f);
    } else {
        result = x - std::trunc(x / 360.0f) * 360.0f;
    }
    if (result >= 0.0f && result <= 360.0f) return result;
    const double r = std::fmod(static_cast<double>(x), 360.0);
    return static_cast<float>(r < 0.0 ? r + 360.0 : r);
}

}  // namespace unit_math
