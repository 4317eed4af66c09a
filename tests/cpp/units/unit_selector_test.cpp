// The unit selector's screen geometry, which needs no window: the strict overlap rule with
// negative sizes, rectangles made positive, and the gauge placed from a unit's anchor point.
#include <climits>

#include <gtest/gtest.h>

#include "units/unit_selector.h"

namespace {

// Each row gives two rectangles as x, y, width and height, where a negative size extends left or
// up from the corner. The expected answer has to hold in both argument orders.
struct OverlapCase {
    const char* name;
    glm::ivec4 a, b;
    bool expected;
};

// Edges are compared strictly. A span of 50 to 100 misses one starting at 100 but meets one
// starting at 99. An empty rectangle at 60 counts as overlapping because 50 < 60 < 100, while one
// at 50 fails 50 < 50. In the last row INT_MAX + INT_MAX is 4294967294, which needs more than 32
// bits.
const OverlapCase overlapCases[] = {
    {"inside", {50, 50, 50, 50}, {60, 60, 10, 10}, true},
    {"negative sizes cover the same pixels", {100, 100, -50, -50}, {60, 60, 10, 10}, true},
    {"both negative", {100, 100, -50, -50}, {70, 70, -10, -10}, true},
    {"touching the right edge", {50, 50, 50, 50}, {100, 60, 10, 10}, false},
    {"touching the bottom edge", {50, 50, 50, 50}, {60, 100, 10, 10}, false},
    {"touching the left edge, negative width", {100, 50, -50, 50}, {40, 60, 10, 10}, false},
    {"one pixel past the edge", {50, 50, 50, 50}, {99, 60, 10, 10}, true},
    {"empty rectangle inside", {50, 50, 50, 50}, {60, 60, 0, 0}, true},
    {"empty rectangle on the edge", {50, 50, 50, 50}, {50, 60, 0, 0}, false},
    {"apart", {0, 0, 10, 10}, {20, 20, 10, 10}, false},
    {"sums past 32 bits", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, -1, -1}, false},
};

TEST(UnitSelectorGeometry, OverlapIsStrictAndSymmetric) {
    for (const auto& c : overlapCases) {
        EXPECT_EQ(UnitSelector::overlaps(c.a, c.b), c.expected) << c.name;
        // The swap catches a rule that treats only one argument's sizes as possibly negative.
        EXPECT_EQ(UnitSelector::overlaps(c.b, c.a), c.expected) << c.name << " (swapped)";
    }
}

TEST(UnitSelectorGeometry, RectanglesAreMadePositive) {
    // A negative size moves the corner: 100 - 50 = 50 and 100 - 20 = 80, with the sizes becoming
    // 50 and 20.
    EXPECT_EQ(UnitSelector::madePositive({100, 100, -50, -20}), glm::ivec4(50, 80, 50, 20));
    EXPECT_EQ(UnitSelector::madePositive({10, 20, 30, 40}), glm::ivec4(10, 20, 30, 40));
    EXPECT_EQ(UnitSelector::madePositive({-1, -1, -1, -1}), glm::ivec4(-2, -2, 1, 1));
    // The smallest size has no positive counterpart in 32 bits: it saturates instead of wrapping.
    EXPECT_EQ(UnitSelector::madePositive({0, 0, INT_MIN, 5}), glm::ivec4(INT_MIN, 0, INT_MAX, 5));
}

TEST(UnitSelectorGeometry, GaugeSitsAQuarterOfItsWidthAboveTheAnchor) {
    // With a 20 by 4 gauge, x is 200 - 20 / 2 = 190 and y is 150 - 20 / 4 = 145. Half of the width
    // is filled, so the fill is 10 wide.
    const auto gauge = UnitSelector::placeGauge({200, 150}, {20, 4}, 50.0f);
    EXPECT_EQ(gauge.fill, glm::ivec4(190, 145, 10, 4));
    EXPECT_EQ(gauge.outline, glm::ivec4(190, 145, 20, 4));
    EXPECT_EQ(gauge.below, glm::ivec2(200, 154));
}

TEST(UnitSelectorGeometry, GaugeFillFollowsThePercentage) {
    EXPECT_EQ(UnitSelector::placeGauge({0, 0}, {20, 4}, 0.0f).fill.z, 0);
    EXPECT_EQ(UnitSelector::placeGauge({0, 0}, {20, 4}, 100.0f).fill.z, 20);
    EXPECT_EQ(UnitSelector::placeGauge({0, 0}, {20, 4}, 33.0f).fill.z, 6);  // 6.6 truncated
    // Converting NaN to an integer is undefined in C++, so it needs an explicit result, here an
    // empty fill.
    EXPECT_EQ(UnitSelector::placeGauge({0, 0}, {20, 4}, NAN).fill.z, 0);
    // The fill is not capped at the gauge's width: 20 * 1e30 / 100 is far beyond an int and
    // saturates.
    EXPECT_EQ(UnitSelector::placeGauge({0, 0}, {20, 4}, 1e30f).fill.z, INT_MAX);
}

}  // namespace
