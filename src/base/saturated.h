// Conversions to 32-bit integers that stay defined for any value a script or a data file can
// produce: a plain cast of an out-of-range float is undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace saturated {

// Truncation toward zero, saturated to the 32-bit range; NaN gives 0.
inline std::int32_t toInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline std::int32_t toInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// a + b, held at the ends of the 64-bit range instead of wrapping.
inline std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace saturated
