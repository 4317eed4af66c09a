// The unit code's numeric helpers: angle normalisation and conversions that stay defined for
// every float a script can produce.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "units/unit_math.h"

namespace {

using unit_math::normalizeAngle;
using unit_math::saturatedInt;

// Pins down how the angle and conversion helpers behave at the edges of their input. Angles keep
// the remainder after division by 360, and a negative input then gets 360 added: -30 gives 330,
// and -360 has remainder 0 and so gives 360. Conversions clamp to the 32-bit range instead of
// overflowing.
TEST(UnitMath, AnglesAreNormalisedTheUnitsWay) {
    EXPECT_FLOAT_EQ(normalizeAngle(-30.0f), 330.0f);
    EXPECT_FLOAT_EQ(normalizeAngle(725.0f), 5.0f);
    EXPECT_FLOAT_EQ(normalizeAngle(-360.0f), 360.0f);  // a negative multiple of 360 gives 360
    EXPECT_FLOAT_EQ(normalizeAngle(360.0f), 0.0f);
    EXPECT_FLOAT_EQ(normalizeAngle(0.0f), 0.0f);
}

TEST(UnitMath, HugeAnglesStayInRange) {
    // Both bounds are inclusive, because 360 itself is a possible result for negative input.
    for (float angle : {1e10f, -1e10f, 3e38f, -3e38f, 7.7e11f, -123456789.0f}) {
        const float normalised = normalizeAngle(angle);
        EXPECT_GE(normalised, 0.0f) << angle;
        EXPECT_LE(normalised, 360.0f) << angle;
    }
}

TEST(UnitMath, ConversionsSaturate) {
    constexpr auto top = std::numeric_limits<std::int32_t>::max();
    constexpr auto bottom = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(saturatedInt(1e300), top);
    EXPECT_EQ(saturatedInt(-1e300), bottom);
    EXPECT_EQ(saturatedInt(static_cast<double>(INFINITY)), top);
    EXPECT_EQ(saturatedInt(static_cast<double>(NAN)), 0);
    // Fractions are cut off toward zero, not rounded down to -3.
    EXPECT_EQ(saturatedInt(-2.9), -2);
    EXPECT_EQ(saturatedInt(std::int64_t(1) << 40), top);
    EXPECT_EQ(saturatedInt(-(std::int64_t(1) << 40)), bottom);
}

TEST(UnitMath, OrientedAngleIsSignedCounterClockwise) {
    EXPECT_NEAR(unit_math::orientedAngle({1, 0}, {0, 1}), 1.5707964f, 1e-6f);
    EXPECT_NEAR(unit_math::orientedAngle({1, 0}, {0, -1}), -1.5707964f, 1e-6f);
    // An exact half turn comes out as minus pi, not plus pi.
    EXPECT_NEAR(unit_math::orientedAngle({1, 0}, {-1, 0}), -3.1415927f, 1e-6f);
}

}  // namespace
