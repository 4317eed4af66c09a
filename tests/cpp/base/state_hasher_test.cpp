// StateHasher: equal streams give equal digests, any changed bit or length another one, and the
// block path gives what value-by-value feeding gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "base/state_hasher.h"

namespace {

std::vector<std::uint32_t> stream(std::size_t n) {
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < n; ++i) values.push_back(static_cast<std::uint32_t>(i * 2654435761u + 17));
    return values;
}

std::uint64_t oneByOne(const std::vector<std::uint32_t>& values) {
    StateHasher hasher;
    for (std::uint32_t v : values) hasher.addU32(v);
    return hasher.digest();
}

}  // namespace

TEST(StateHasher, EqualStreamsGiveEqualDigests) {
    EXPECT_EQ(oneByOne(stream(37)), oneByOne(stream(37)));
    EXPECT_EQ(StateHasher().digest(), StateHasher().digest());
}

// Every single bit of every value, wherever it falls in the lanes, reaches the digest, and no two
// flips cancel into the same one.
TEST(StateHasher, EveryFlippedBitGivesADigestOfItsOwn) {
    const std::vector<std::uint32_t> base = stream(41);
    const std::uint64_t original = oneByOne(base);
    std::set<std::uint64_t> seen{original};
    for (std::size_t i = 0; i < base.size(); ++i) {
        for (int bit = 0; bit < 32; ++bit) {
            std::vector<std::uint32_t> changed = base;
            changed[i] ^= 1u << bit;
            EXPECT_TRUE(seen.insert(oneByOne(changed)).second) << "value " << i << " bit " << bit;
        }
    }
}

TEST(StateHasher, AStreamOneZeroLongerIsAnotherStream) {
    std::set<std::uint64_t> seen;
    for (std::size_t n = 0; n < 20; ++n) EXPECT_TRUE(seen.insert(oneByOne(std::vector<std::uint32_t>(n, 0))).second) << n;
}

// The block path, entered at any offset of the lanes and of a pending half, with any length.
class StateHasherBlocks : public ::testing::TestWithParam<std::pair<std::size_t, std::size_t>> {};

TEST_P(StateHasherBlocks, GiveWhatValueByValueGives) {
    const auto [before, count] = GetParam();
    const std::vector<std::uint32_t> values = stream(before + count);
    StateHasher hasher;
    for (std::size_t i = 0; i < before; ++i) hasher.addU32(values[i]);
    hasher.addU32s(values.data() + before, count);
    EXPECT_EQ(hasher.digest(), oneByOne(values));
}

INSTANTIATE_TEST_SUITE_P(Offsets, StateHasherBlocks,
                         ::testing::Values(std::make_pair(0u, 0u), std::make_pair(0u, 24u), std::make_pair(1u, 24u),
                                           std::make_pair(3u, 7u), std::make_pair(5u, 40u), std::make_pair(8u, 8u),
                                           std::make_pair(7u, 33u), std::make_pair(2u, 1u)));

TEST(StateHasher, FloatsCountByTheirBits) {
    auto digestOf = [](float v) {
        StateHasher hasher;
        hasher.addFloat(v);
        return hasher.digest();
    };
    EXPECT_NE(digestOf(0.0f), digestOf(-0.0f));
    EXPECT_NE(digestOf(1.0f), digestOf(std::nextafter(1.0f, 2.0f)));
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t bits = StateHasher::bitsOf(quiet) | 1u;
    float payload;
    std::memcpy(&payload, &bits, sizeof payload);
    EXPECT_NE(digestOf(quiet), digestOf(payload));
    EXPECT_EQ(digestOf(quiet), digestOf(quiet));
}

// A length goes before the bytes: strings cut elsewhere are another stream.
TEST(StateHasher, StringsCarryTheirLengths) {
    auto digestOf = [](std::initializer_list<const char*> parts) {
        StateHasher hasher;
        for (const char* p : parts) hasher.addString(p);
        return hasher.digest();
    };
    EXPECT_NE(digestOf({"ab", "c"}), digestOf({"a", "bc"}));
    EXPECT_NE(digestOf({"a"}), digestOf({"a", ""}));
    EXPECT_NE(digestOf({"abcde"}), digestOf({"abcdf"}));
    EXPECT_EQ(digestOf({"units", "x"}), digestOf({"units", "x"}));
}
