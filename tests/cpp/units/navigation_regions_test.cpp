// Connected regions of the navigation grid against the pathfinder itself: on random grids of
// every density, two points are connected exactly when a search without a node budget reaches
// the goal; and the places of formations (lines, boxes, blocked places).
#include <random>
#include <stdexcept>
#include <string>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "units/formation.h"
#include "units/navigation_regions.h"
#include "units/pathfinding.h"

namespace {

NavigationGrid randomGrid(std::mt19937& rng, glm::ivec2 size, double blocked) {
    std::bernoulli_distribution isBlocked(blocked);
    std::vector<bool> flags(static_cast<std::size_t>(size.x * size.y));
    for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = !isBlocked(rng);
    return NavigationGrid(size, flags);
}

glm::vec2 randomPoint(std::mt19937& rng, glm::ivec2 size) {
    // A little outside the grid too: starts and goals off the terrain.
    std::uniform_real_distribution<float> x(-1.0f, static_cast<float>(size.x) + 1.0f), y(-1.0f, static_cast<float>(size.y) + 1.0f);
    return glm::vec2(x(rng), y(rng));
}

// A random grid, its regions, units scattered over the corner of `spread` times its size, and
// the places of a line (odd trials) or a box (even ones) sent to `goal`, 1.5 apart.
struct Scene {
    Scene(std::mt19937& rng, glm::ivec2 size, double blocked, int units, float spread, int trial, glm::vec2 goalScale, glm::vec2 goalOffset)
        : grid(randomGrid(rng, size, blocked)), regions(grid) {
        for (int i = 0; i < units; ++i) starts.push_back(randomPoint(rng, size) * spread + 1.0f);
        goal = randomPoint(rng, size) * goalScale + goalOffset;
        plan = planFormation(trial % 2 ? Formation::line : Formation::box, starts, goal, 1.5f, grid, regions);
    }
    NavigationGrid grid;
    NavigationRegions regions;
    std::vector<glm::vec2> starts;
    glm::vec2 goal;
    FormationPlan plan;
};

}  // namespace

TEST(NavigationRegions, ConnectedExactlyWhenTheSearchReachesTheGoal) {
    std::mt19937 rng(5);
    Pathfinder pathfinder;
    int reached = 0, unreached = 0;
    for (double blocked : {0.1, 0.3, 0.45, 0.6}) {
        for (int trial = 0; trial < 8; ++trial) {
            const glm::ivec2 size(6 + trial * 3, 5 + trial * 2);
            const NavigationGrid grid = randomGrid(rng, size, blocked);
            const NavigationRegions regions(grid);
            pathfinder.nodeBudget = grid.nodeCount() + 1;
            for (int k = 0; k < 60; ++k) {
                const glm::vec2 start = randomPoint(rng, size), goal = randomPoint(rng, size);
                const bool reaches = pathfinder.findPath(grid, start, goal).reachesGoal;
                ASSERT_EQ(regions.connects(grid, start, goal), reaches) << "blocked " << blocked << " trial " << trial << " pair " << k;
                (reaches ? reached : unreached) += 1;
            }
        }
    }
    EXPECT_GT(reached, 100);
    EXPECT_GT(unreached, 100);
}

TEST(NavigationRegions, DiagonalsBetweenBlockedCornersSeparate) {
    // . #
    // # .
    const NavigationGrid grid({2, 2}, {true, false, false, true});
    const NavigationRegions regions(grid);
    EXPECT_EQ(regions.regionCount(), 2);
    EXPECT_NE(regions.regionOf(grid, {0, 0}), regions.regionOf(grid, {1, 1}));
    EXPECT_EQ(regions.regionOf(grid, {1, 0}), 0);
    EXPECT_EQ(regions.regionOf(grid, {5, 5}), 0);
}

TEST(Formations, PlacesAreDistinctReachableCellsOnRandomGrids) {
    std::mt19937 rng(9);
    int roomyTrials = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const glm::ivec2 size(30, 30);
        const Scene scene(rng, size, 0.25, 12, 0.3f, trial, glm::vec2(1.0f), glm::vec2(0.0f));
        const auto& [grid, regions, starts, goal, plan] = scene;
        ASSERT_EQ(plan.places.size(), starts.size());
        std::vector<int> regionSizes(static_cast<std::size_t>(regions.regionCount()) + 1, 0);
        for (int x = 0; x < size.x; ++x)
            for (int y = 0; y < size.y; ++y) regionSizes[static_cast<std::size_t>(regions.regionOf(grid, {x, y}))] += 1;
        std::set<std::pair<int, int>> cells;
        bool roomy = true;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const glm::ivec2 cell = NavigationGrid::cellOf(plan.places[i]);
            const std::int32_t region = regions.regionOfStart(grid, starts[i]);
            ASSERT_NE(region, 0);
            EXPECT_EQ(regions.regionOf(grid, cell), region) << trial << " " << i;
            roomy = roomy && regionSizes[static_cast<std::size_t>(region)] >= static_cast<int>(starts.size());
            cells.insert({cell.x, cell.y});
        }
        // Each unit has a cell of its own, unless its region is smaller than the group.
        if (roomy) {
            EXPECT_EQ(cells.size(), starts.size()) << trial;
            ++roomyTrials;
        }
    }
    EXPECT_GT(roomyTrials, 20);
}

TEST(Formations, UnknownValuesAreRefused) {
    EXPECT_EQ(checkedFormation(2), Formation::box);
    for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{1} << 40}) {
        try {
            checkedFormation(bad);
            FAIL() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown formation " + std::to_string(bad));
        }
    }
}

// A formation's shared search: every unit it reaches walks legs the grid allows to its own place
// exactly; a unit whose place lies where the goal's search cannot go is left to plan alone.
TEST(Formations, TheSharedSearchLeadsEachUnitToItsPlace) {
    std::mt19937 rng(21);
    int planned = 0, alone = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const glm::ivec2 size(40, 40);
        const Scene scene(rng, size, 0.3, 16, 0.25f, trial, glm::vec2(0.5f), glm::vec2(18.0f));
        const auto& [grid, regions, starts, goal, formation] = scene;
        Pathfinder finder;
        finder.beginGroup(grid, starts, goal, formation.places);
        finder.advance(grid, 1 << 30);
        const Pathfinder::GroupPlan plan = finder.takeGroup(grid);
        std::vector<bool> leftAlone(starts.size(), false);
        for (std::size_t i : plan.plannedAlone) leftAlone[i] = true;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const glm::ivec2 startCell = NavigationGrid::cellOf(starts[i]);
            const bool startOpen = grid.isNavigable(startCell.x, startCell.y);
            // The search starts from the goal's cell, or the navigable cell nearest to it.
            const std::int32_t source = regions.regionOfStart(grid, goal);
            const bool together = startOpen && regions.regionOf(grid, startCell) == source &&
                                  regions.regionOf(grid, NavigationGrid::cellOf(formation.places[i])) == source;
            EXPECT_EQ(leftAlone[i], !together) << trial << " " << i;
            if (leftAlone[i]) {
                ++alone;
                continue;
            }
            ++planned;
            const std::vector<glm::vec2>& legs = plan.paths[i].waypoints;
            ASSERT_FALSE(legs.empty());
            EXPECT_EQ(legs.back(), formation.places[i]);
            glm::vec2 from = starts[i];
            for (glm::vec2 p : legs) {
                EXPECT_TRUE(grid.lineOfSight(from, p)) << trial << " unit " << i;
                from = p;
            }
        }
    }
    EXPECT_GT(planned, 150);
    EXPECT_GT(alone, 5);
}
