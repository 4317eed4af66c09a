// The click-distance rule of the event manager, which scripts cannot call directly.
#include <gtest/gtest.h>

#include "core/window.h"
#include "input/event_manager.h"

namespace {

// One row of the table: where the button went down, the point to test, the radius, and the
// expected answer.
struct DistanceCase {
    const char* name;
    glm::ivec2 press;
    glm::ivec2 point;
    float maxDistance;
    bool within;
};

constexpr int noPress = EventManager::noPressCoordinate;

// Offsets (14, 14) give the square root of 392, about 19.8, while (12, 16) gives exactly 20 and
// must fail. The huge radius shows that the no-press marker is refused before distances are
// compared, since its distance to itself is 0. The extreme row has a difference of 4294967295 per
// axis, too large for an int.
const DistanceCase distanceCases[] = {
    {"same point", {100, 100}, {100, 100}, 20.0f, true},
    {"about 19.8 pixels", {100, 100}, {114, 114}, 20.0f, true},
    {"exactly 20 pixels is outside", {100, 100}, {112, 116}, 20.0f, false},
    {"exactly 20 pixels, other side", {100, 100}, {88, 84}, 20.0f, false},
    {"zero distance never fits a zero radius", {100, 100}, {100, 100}, 0.0f, false},
    {"no press recorded", {noPress, noPress}, {0, 0}, 20.0f, false},
    {"the no-press point itself", {noPress, noPress}, {noPress, noPress}, 1e30f, false},
    {"extreme coordinates do not overflow", {2147483647, 2147483647}, {-2147483647 - 1, -2147483647 - 1}, 20.0f, false},
};

class ClickDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(ClickDistance, StrictlyCloserThanTheMaximum) {
    const DistanceCase& c = GetParam();
    // No window is needed: the rule is exercised through the two fields set below, without sending
    // any event.
    auto manager = std::make_shared<EventManager>(std::shared_ptr<Window>());
    manager->pressPosition = c.press;
    manager->maxDistanceForClick = c.maxDistance;
    EXPECT_EQ(manager->isWithinClickDistance(c.point.x, c.point.y), c.within) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EventManager, ClickDistance, ::testing::ValuesIn(distanceCases));

TEST(EventManager, StartsWithNoPressRecorded) {
    auto manager = std::make_shared<EventManager>(std::shared_ptr<Window>());
    EXPECT_EQ(manager->pressPosition, glm::ivec2(noPress, noPress));
    EXPECT_FALSE(manager->isWithinClickDistance(0, 0));
}

}  // namespace
