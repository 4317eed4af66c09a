// The engine's random sequence: the standard's generator, restarted by its seed.
#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"

namespace {

std::vector<std::uint32_t> draws(std::uint64_t seed, int count) {
    engine_random::seed(seed);
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(engine_random::next31());
    return values;
}

}  // namespace

// The C++ standard fixes the 10000th output of a default-seeded 64-bit Mersenne twister: a
// seeded run draws the same values with any conforming library.
TEST(EngineRandom, FollowsTheStandardSequence) {
    const std::vector<std::uint32_t> values = draws(5489u, 10000);
    EXPECT_EQ(values.back(), static_cast<std::uint32_t>(9981545732273789042ull >> 33));
    EXPECT_EQ(engine_random::currentSeed(), 5489u);
}

TEST(EngineRandom, SameSeedSameDrawsOtherSeedOthers) {
    const auto first = draws(77, 1000);
    EXPECT_EQ(draws(77, 1000), first);
    EXPECT_NE(draws(78, 1000), first);
    for (std::uint32_t v : first) EXPECT_LT(v, 1u << 31);
}
