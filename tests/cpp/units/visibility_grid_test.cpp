// VisibilityGrid: cells of any size, saturated cell coordinates, buckets for tiny cells, and
// insertions between rebuilds, against a plain list of what each cell should hold.
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "units/visibility_grid.h"

namespace {

// Keeps the order in which the grid visits units, so comparisons check order and duplicates as
// well as membership. The 64-bit coordinates let a test ask for a cell just past the 32-bit range.
std::vector<std::uint32_t> unitsIn(const VisibilityGrid& grid, std::int64_t x, std::int64_t y) {
    std::vector<std::uint32_t> found;
    grid.forEachInCell(x, y, [&](std::uint32_t index) { found.push_back(index); });
    return found;
}

TEST(VisibilityGrid, CellsHoldTheirUnitsInInsertionOrder) {
    VisibilityGrid grid;
    grid.reset(5.0f, {4, 4}, 4);
    // With cells of 5, 13 / 5 = 2.6 and 14 / 5 = 2.8 both truncate to 2. Unit 2 lands in the same
    // cell, from 2.98 and 2.
    grid.add(0, {13.0f, 14.0f});
    grid.add(1, {1.0f, 1.0f});
    grid.add(2, {14.9f, 10.0f});
    grid.add(3, {-0.5f, 4.9f});  // truncated toward zero: cell (0, 0)
    grid.finish();
    EXPECT_EQ(unitsIn(grid, 2, 2), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(unitsIn(grid, 0, 0), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_TRUE(unitsIn(grid, 1, 1).empty());
    // Inserted after finish(), the unit must show up without another finish() and come after those
    // already in its cell.
    grid.insert(4, {12.0f, 12.0f});
    EXPECT_EQ(unitsIn(grid, 2, 2), (std::vector<std::uint32_t>{0, 2, 4}));
}

TEST(VisibilityGrid, CellsNoQueryReachesAreLeftOut) {
    VisibilityGrid grid;
    // The limit {3, 3} is the last cell kept, not a count: 3.5 falls in cell 3 and stays, while
    // 4.5 falls in cell 4 and is dropped. On the negative side -1.5 truncates to -1, which is also
    // outside.
    grid.reset(1.0f, {3, 3}, 3);
    grid.add(0, {-1.5f, 0.0f});
    grid.add(1, {4.5f, 0.0f});
    grid.add(2, {3.5f, 3.5f});
    grid.finish();
    EXPECT_EQ(grid.size(), 1u);
    EXPECT_TRUE(unitsIn(grid, -1, 0).empty());
    EXPECT_TRUE(unitsIn(grid, 4, 0).empty());
    EXPECT_EQ(unitsIn(grid, 3, 3), (std::vector<std::uint32_t>{2}));
}

TEST(VisibilityGrid, ExtremeCellSizesAndPositionsSaturate) {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    VisibilityGrid tiny;
    tiny.reset(1e-30f, {top, top}, 2);
    // 5 / 1e-30 is about 5e30, so the coordinate stops at the 32-bit limit.
    EXPECT_EQ(tiny.cellOf(5.0f), top);
    EXPECT_EQ(tiny.cellOf(-5.0f), bottom);
    EXPECT_EQ(tiny.cellOf(0.0f), 0);
    tiny.add(0, {5.0f, 5.0f});
    // Its x saturates to top, which is within the limit, but its y saturates to bottom, so the
    // unit is left out.
    tiny.add(1, {3e38f, -3e38f});
    tiny.finish();
    EXPECT_EQ(unitsIn(tiny, top, top), (std::vector<std::uint32_t>{0}));
    // One past top must neither wrap round to bottom nor be clamped back to top, where unit 0 is.
    EXPECT_TRUE(unitsIn(tiny, std::int64_t(top) + 1, top).empty());
    EXPECT_TRUE(unitsIn(tiny, bottom, bottom).empty());

    VisibilityGrid huge;
    huge.reset(1e30f, {0, 0}, 2);
    huge.add(0, {1e30f * 0.5f, 3.0f});
    // 3e38 / 1e30 is about 3e8, beyond the only kept cell, 0.
    huge.add(1, {3e38f, 0.0f});
    huge.finish();
    EXPECT_EQ(unitsIn(huge, 0, 0), (std::vector<std::uint32_t>{0}));
}

// Tiny cells gather many cells into one bucket: the answers stay those of a plain grid.
TEST(VisibilityGrid, BucketsOfManyCellsAnswerLikePlainCells) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(0.0f, 64.0f);
    VisibilityGrid grid;
    const float d = 0.01f;
    // 64 / 0.01 gives about 6400 cells a side, some 41 million in all for 300 units.
    grid.reset(d, {6400, 6400}, 100);
    std::vector<glm::vec2> positions;
    for (std::uint32_t i = 0; i < 300; ++i) {
        positions.emplace_back(coordinate(random), coordinate(random));
        if (i < 200) grid.add(i, positions.back());
    }
    grid.finish();
    for (std::uint32_t i = 200; i < 300; ++i) grid.insert(i, positions[i]);  // past the late limit: re-sorted
    for (std::uint32_t i = 0; i < 300; ++i) {
        // Cells come from the grid's own cellOf, so this checks how units are stored and found,
        // not how coordinates are rounded.
        const std::int64_t x = grid.cellOf(positions[i].x), y = grid.cellOf(positions[i].y);
        std::vector<std::uint32_t> expected;
        // Scanning j upwards gives insertion order, since 0 to 199 were added before 200 to 299
        // were inserted. Units of another cell in the same bucket must not appear.
        for (std::uint32_t j = 0; j < 300; ++j)
            if (grid.cellOf(positions[j].x) == x && grid.cellOf(positions[j].y) == y) expected.push_back(j);
        EXPECT_EQ(unitsIn(grid, x, y), expected) << i;
    }
}

}  // namespace
