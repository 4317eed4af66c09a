// Paths on small grids drawn as text ('#' blocked, '.' free; row r is y = r, column c is x = c):
// exact costs and waypoints, corners, unreachable goals, blocked starts, and optimality against
// a plain Dijkstra on random grids.
#include <algorithm>
#include <cmath>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "units/pathfinding.h"

namespace {

// Runs the path search on small text grids and judges its results in two ways: against costs and
// waypoints worked out by hand, and against a plain Dijkstra on random grids. TextGrid turns the
// drawing into flags, its view() is what the Pathfinder receives, and the legs of the resulting
// path are then walked with lineOfSight. Group tests compare a shared search with searches per
// unit, and sliced tests drive beginPath or beginGroup, then advance until it returns true, then
// takePath or takeGroup. Several tests reuse one Pathfinder on purpose, to show that nothing from
// an earlier search leaks into a later one.
constexpr double sqrt2 = 1.4142135623730951;

struct TextGrid {
    // Needs at least one row, and rows as long as the first. The flags are sized from size, which
    // works because size is declared before flags and members are initialised in declaration
    // order.
    explicit TextGrid(const std::vector<std::string>& rows)
        : size(static_cast<int>(rows[0].size()), static_cast<int>(rows.size())),
          flags(static_cast<std::size_t>(size.x * size.y)) {
        // Flags are stored column by column, at x * size.y + y, while the text is read row by row.
        // On a grid 3 high, cell (2, 1) is at 2 * 3 + 1 = 7. Code that indexes the reference costs
        // by hand uses the same formula.
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) flags[static_cast<std::size_t>(x * size.y + y)] = rows[y][x] != '#';
    }
    NavigationGrid view() const { return NavigationGrid(size, flags); }
    glm::ivec2 size;
    std::vector<bool> flags;
};

// Cell (4, 2) covers 4 to 5 and 2 to 3, so its centre is (4.5, 2.5).
glm::vec2 centre(int x, int y) { return glm::vec2(x + 0.5f, y + 0.5f); }

struct Case {
    const char* name;
    // The waypoints leave out the start, except where the path cannot leave its cell and that
    // cell's centre is the single waypoint. A path that falls short of its goal still has
    // waypoints, with reachesGoal false.
    std::vector<std::string> rows;
    glm::vec2 start, goal;
    double cost;
    std::vector<glm::vec2> waypoints;
    bool reachesGoal;
};

class PathTable : public ::testing::TestWithParam<Case> {};

TEST_P(PathTable, CostAndWaypoints) {
    const Case& c = GetParam();
    TextGrid grid(c.rows);
    Pathfinder finder;
    const PathResult path = finder.findPath(grid.view(), c.start, c.goal);
    // Costs are sums of 1 and the square root of 2, so the order of additions may change the last
    // digits; the tolerance covers that.
    EXPECT_NEAR(path.gridCost, c.cost, 1e-9);
    EXPECT_EQ(path.reachesGoal, c.reachesGoal);
    EXPECT_FALSE(path.budgetExhausted);
    ASSERT_EQ(path.waypoints.size(), c.waypoints.size());
    for (std::size_t i = 0; i < c.waypoints.size(); ++i) {
        EXPECT_FLOAT_EQ(path.waypoints[i].x, c.waypoints[i].x) << i;
        EXPECT_FLOAT_EQ(path.waypoints[i].y, c.waypoints[i].y) << i;
    }
}

// Costs count cell moves, not the length of the smoothed legs. In "open", going 4 across and 2
// down takes 2 diagonal and 2 straight moves, hence 2 + 2 * sqrt2. In "wall" it is 3 right, 2 down
// and 3 left, 8 in all. In "blocked_goal" the goal (1.5, 1.4) is 0.9 from the centre of cell (1,
// 0) but 1.1 from that of (1, 2), which decides the end. In "blocked_start" the step onto the free
// cell (1, 2) is not charged: the 3.0 is the way from there.
INSTANTIATE_TEST_SUITE_P(
    Grids, PathTable,
    ::testing::Values(
        Case{"open", {".....", ".....", "....."}, centre(0, 0), centre(4, 2), 2 + 2 * sqrt2, {centre(4, 2)}, true},
        Case{"same_cell", {"...", "..."}, glm::vec2(1.2f, 1.3f), glm::vec2(1.7f, 1.9f), 0.0, {glm::vec2(1.7f, 1.9f)}, true},
        // The wall is passed at its end; the leg past the wall's end keeps off its corner.
        Case{"wall",
             {".....", "###..", "....."},
             centre(0, 0),
             centre(0, 2),
             8.0,
             {centre(3, 0), centre(3, 2), centre(0, 2)},
             true},
        // Two blocked cells touching by a corner: the diagonal between them is closed.
        Case{"no_corner_cutting", {".#", "#."}, centre(0, 0), centre(1, 1), 0.0, {centre(0, 0)}, false},
        // A single blocked corner is not cut either.
        Case{"no_single_corner", {"..", "#."}, centre(0, 0), centre(1, 1), 2.0, {centre(1, 0), centre(1, 1)}, true},
        // Blocked goal: the reachable cell nearest to it.
        Case{"blocked_goal", {"...", ".#.", "..."}, centre(0, 0), glm::vec2(1.5f, 1.4f), 1.0, {centre(1, 0)}, false},
        // Goal on another island: the nearest cell of this one.
        Case{"island", {"..#..", "..#..", "..#.."}, centre(0, 1), centre(4, 1), 1.0, {centre(1, 1)}, false},
        // A start on a blocked cell steps to the nearest free cell first.
        Case{"blocked_start", {"...", "##.", "#.."}, glm::vec2(0.4f, 2.5f), centre(2, 0), 3.0, {centre(1, 2), centre(2, 2), centre(2, 0)}, true},
        // Goals outside the terrain count as unreachable.
        Case{"goal_outside", {"...", "..."}, centre(0, 0), glm::vec2(9.0f, 0.5f), 2.0, {centre(2, 0)}, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Dijkstra with the same moves, as the reference for costs.
std::vector<double> referenceCosts(const TextGrid& g, glm::ivec2 from) {
    const NavigationGrid grid = g.view();
    // Infinity marks a cell that was not reached, so callers use std::isfinite on the result as
    // the test for reachability.
    std::vector<double> cost(g.flags.size(), INFINITY);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    cost[grid.index(from.x, from.y)] = 0.0;
    open.push({0.0, grid.index(from.x, from.y)});
    while (!open.empty()) {
        auto [c, i] = open.top();
        open.pop();
        // A cell is pushed again whenever its cost drops, and its older entries remain in the
        // queue. They come out later with a higher cost and are dropped here.
        if (c > cost[i]) continue;
        // Inverts the index x * size.y + y: the quotient by the height is the column, the
        // remainder the row.
        const int x = i / g.size.y, y = i % g.size.y;
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy) {
                if ((!ox && !oy) || !grid.isNavigable(x + ox, y + oy)) continue;
                // A diagonal step needs both cells beside it free. Without this line the reference
                // would cut corners and be cheaper than the search under test.
                if (ox && oy && (!grid.isNavigable(x + ox, y) || !grid.isNavigable(x, y + oy))) continue;
                const double n = c + (ox && oy ? sqrt2 : 1.0);
                const int j = grid.index(x + ox, y + oy);
                // The small margin keeps two equal routes, summed in different orders, from
                // counting as an improvement and being pushed again.
                if (n < cost[j] - 1e-12) {
                    cost[j] = n;
                    open.push({n, j});
                }
            }
    }
    return cost;
}

// The fixed seed makes each run build the same 300 grids, so the round number printed with a
// failure identifies the grid.
TEST(Pathfinding, OptimalOnRandomGrids) {
    std::mt19937 random(12345);
    Pathfinder finder;
    for (int round = 0; round < 300; ++round) {
        // Both sides lie between 2 and 13, and are drawn separately so that a mix-up of width and
        // height shows.
        const int w = 2 + static_cast<int>(random() % 12), h = 2 + static_cast<int>(random() % 12);
        std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
        for (auto& row : rows)
            for (char& c : row) c = random() % 100 < 30 ? '#' : '.';
        // The start must be free, as the reference search begins there without checking it. The
        // goal may be blocked; its reference cost is then infinite and the path must report that
        // it falls short.
        rows[0][0] = '.';
        TextGrid grid(rows);
        const glm::ivec2 goal(static_cast<int>(random() % w), static_cast<int>(random() % h));
        const std::vector<double> reference = referenceCosts(grid, {0, 0});
        const PathResult path = finder.findPath(grid.view(), centre(0, 0), centre(goal.x, goal.y));
        const double expected = reference[static_cast<std::size_t>(goal.x * h + goal.y)];
        ASSERT_EQ(path.reachesGoal, std::isfinite(expected)) << round;
        if (path.reachesGoal) {
            EXPECT_NEAR(path.gridCost, expected, 1e-9) << round;
        } else {
            // The last cell is reachable, and no reachable cell is nearer to the goal.
            const glm::vec2 end = path.waypoints.back();
            const glm::ivec2 endCell = NavigationGrid::cellOf(end);
            // A path that falls short must still take the cheapest way to the cell where it ends.
            EXPECT_NEAR(path.gridCost, reference[static_cast<std::size_t>(endCell.x * h + endCell.y)], 1e-9) << round;
            const glm::vec2 target = centre(goal.x, goal.y);
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    if (std::isfinite(reference[static_cast<std::size_t>(x * h + y)])) {
                        // Equally near cells are allowed, so the test does not fix which of them
                        // is chosen; the margin absorbs float rounding.
                        EXPECT_LE(glm::distance(end, target), glm::distance(centre(x, y), target) + 1e-6f) << round;
                    }
        }
        // Every leg of the smoothed path can be walked.
        glm::vec2 from = centre(0, 0);
        for (glm::vec2 p : path.waypoints) {
            EXPECT_TRUE(grid.view().lineOfSight(from, p)) << round;
            from = p;
        }
    }
}

TEST(Pathfinding, CorridorIsOptimalAndWalkable) {
    TextGrid grid({"....#....", "###...###", "....#...."});
    Pathfinder finder;
    const PathResult path = finder.findPath(grid.view(), centre(0, 0), centre(8, 2));
    // The one way through is the middle row: 3 moves right, 1 down, 2 right, 1 down, 3 right, a
    // cost of 10. Each diagonal shortcut at the bends would pass a blocked cell. The index is x *
    // 3 + y for cell (8, 2).
    EXPECT_NEAR(path.gridCost, referenceCosts(grid, {0, 0})[8 * 3 + 2], 1e-9);
    EXPECT_TRUE(path.reachesGoal);
    // Fewer legs than cells, each walkable, ending on the goal.
    EXPECT_LT(path.waypoints.size(), 10u);
    glm::vec2 from = centre(0, 0);
    for (glm::vec2 p : path.waypoints) {
        EXPECT_TRUE(grid.view().lineOfSight(from, p));
        from = p;
    }
    EXPECT_EQ(path.waypoints.back(), centre(8, 2));
}

TEST(Pathfinding, LineOfSightTouchesBothCellsAtACorner) {
    TextGrid diagonalGap({".#", "#."});
    // A line through the exact corner point counts as touching the two cells beside it, so one
    // blocked cell is enough to close it. This agrees with the rule for diagonal moves, and a
    // smoothed leg cannot cut a corner the search had to go around.
    EXPECT_FALSE(diagonalGap.view().lineOfSight(centre(0, 0), centre(1, 1)));
    TextGrid oneCorner({"..", "#."});
    EXPECT_FALSE(oneCorner.view().lineOfSight(centre(0, 0), centre(1, 1)));
    TextGrid open({"...", "...", "..."});
    EXPECT_TRUE(open.view().lineOfSight(glm::vec2(0.1f, 0.2f), glm::vec2(2.9f, 2.7f)));
    EXPECT_FALSE(open.view().lineOfSight(centre(0, 0), glm::vec2(3.5f, 0.5f)));  // leaves the grid
    TextGrid wall({"...", ".#.", "..."});
    EXPECT_FALSE(wall.view().lineOfSight(centre(0, 1), centre(2, 1)));
    EXPECT_TRUE(wall.view().lineOfSight(centre(0, 0), centre(2, 0)));
}

TEST(Pathfinding, NodeBudgetBoundsTheSearchAndLeadsTowardTheGoal) {
    std::vector<std::string> rows(64, std::string(64, '.'));
    TextGrid grid(rows);
    Pathfinder finder;
    finder.nodeBudget = 10;
    const PathResult path = finder.findPath(grid.view(), centre(0, 0), centre(63, 63));
    EXPECT_TRUE(path.budgetExhausted);
    EXPECT_FALSE(path.reachesGoal);
    EXPECT_EQ(path.expandedNodes, 10);
    ASSERT_FALSE(path.waypoints.empty());
    // The start's centre has x + y = 1.0, so a larger sum means the partial path has left the
    // start's cell in the direction of the goal.
    EXPECT_GT(path.waypoints.back().x + path.waypoints.back().y, 1.0f);
}

TEST(Pathfinding, NoNavigableCellGivesNoPath) {
    TextGrid grid({"##", "##"});
    Pathfinder finder;
    EXPECT_TRUE(finder.findPath(grid.view(), centre(0, 0), centre(1, 1)).waypoints.empty());
    // (-1, -1) is the answer when the grid has no free cell; callers must check for it before
    // using it as an index.
    EXPECT_EQ(Pathfinder::nearestNavigableCell(grid.view(), centre(0, 0)), glm::ivec2(-1));
}

TEST(Pathfinding, WorkArraysAreReusedAcrossGridsOfOtherSizes) {
    Pathfinder finder;
    TextGrid small({"..", ".."}), large({"....", "#.#.", "...."});
    // The order matters: 12 cells, then 4, then 12 again. The last search would go wrong if values
    // from the first survived in the part of the arrays that the small grid did not touch. Its
    // cost of 4 is the way right, down twice and left through the gap at (1, 1).
    EXPECT_TRUE(finder.findPath(large.view(), centre(0, 0), centre(0, 2)).reachesGoal);
    EXPECT_TRUE(finder.findPath(small.view(), centre(0, 0), centre(1, 1)).reachesGoal);
    EXPECT_NEAR(finder.findPath(large.view(), centre(0, 0), centre(0, 2)).gridCost, 4.0, 1e-9);
}

}  // namespace

namespace {

TEST(GroupPlanning, OneSharedSearchGivesEveryUnitItsOwnArrivalPoint) {
    std::vector<std::string> rows(30, std::string(30, '.'));
    // Column 15 is blocked in rows 0 to 24, which leaves rows 25 to 29 as the way past.
    for (int y = 0; y < 25; ++y) rows[static_cast<std::size_t>(y)][15] = '#';  // a wall to go around
    TextGrid grid(rows);
    std::vector<glm::vec2> starts;
    // Twenty units in a block of 5 columns and 4 rows: unit 7 stands on cell (2 + 2, 2 + 1) = (4,
    // 3).
    for (int i = 0; i < 20; ++i) starts.push_back(centre(2 + i % 5, 2 + i / 5));
    Pathfinder finder;
    const glm::vec2 goal(25.3f, 4.6f);
    const Pathfinder::GroupPlan plan = finder.planGroup(grid.view(), starts, goal);
    ASSERT_EQ(plan.paths.size(), starts.size());
    std::vector<glm::vec2> arrivals;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const PathResult& path = plan.paths[i];
        ASSERT_FALSE(path.waypoints.empty());
        // Zero shows that the unit's path was read from the shared search, whose nodes are counted
        // in sharedExpandedNodes instead.
        EXPECT_EQ(path.expandedNodes, 0) << "unit " << i << " searched alone";
        glm::vec2 from = starts[i];
        for (glm::vec2 p : path.waypoints) {
            EXPECT_TRUE(grid.view().lineOfSight(from, p)) << i;
            from = p;
        }
        arrivals.push_back(path.waypoints.back());
    }
    // The goal's cell is one arrival point; all are two cells apart and near the goal.
    EXPECT_NE(std::find(arrivals.begin(), arrivals.end(), centre(25, 4)), arrivals.end());
    for (std::size_t a = 0; a < arrivals.size(); ++a) {
        EXPECT_LT(glm::distance(arrivals[a], goal), 8.0f);
        // Looks at each pair once, and also rules out two units being sent to one point.
        for (std::size_t b = a + 1; b < arrivals.size(); ++b) EXPECT_GE(glm::distance(arrivals[a], arrivals[b]), 2.0f);
    }
    // Cheaper than one search per unit.
    int alone = 0;
    for (glm::vec2 s : starts) alone += finder.findPath(grid.view(), s, goal).expandedNodes;
    EXPECT_LT(plan.sharedExpandedNodes, alone);
}

// One Pathfinder planning groups and paths on grids of other sizes in turn plans each as a new
// one would.
TEST(GroupPlanning, GroupsAndPathsAlternateOnGridsOfOtherSizes) {
    TextGrid small({"...", "..."}), large({".....", ".###.", "....."});
    const std::vector<glm::vec2> starts{centre(0, 0), centre(0, 2)};
    auto waypoints = [](const Pathfinder::GroupPlan& plan) {
        std::vector<std::vector<glm::vec2>> all;
        for (const PathResult& path : plan.paths) all.push_back(path.waypoints);
        return all;
    };
    // Each baseline comes from a Pathfinder made for that one call, so it carries no earlier
    // state. The reused one then switches grid size and between group and single searches, and
    // must give the same waypoints.
    const auto onLarge = waypoints(Pathfinder().planGroup(large.view(), starts, centre(4, 1)));
    const auto onSmall = waypoints(Pathfinder().planGroup(small.view(), {centre(0, 0)}, centre(2, 1)));
    ASSERT_EQ(onLarge.size(), 2u);
    Pathfinder reused;
    EXPECT_EQ(waypoints(reused.planGroup(large.view(), starts, centre(4, 1))), onLarge);
    EXPECT_TRUE(reused.findPath(small.view(), centre(0, 0), centre(2, 1)).reachesGoal);
    EXPECT_EQ(waypoints(reused.planGroup(small.view(), {centre(0, 0)}, centre(2, 1))), onSmall);
    EXPECT_EQ(waypoints(reused.planGroup(large.view(), starts, centre(4, 1))), onLarge);
    EXPECT_EQ(onSmall[0], std::vector<glm::vec2>{centre(2, 1)});
}

TEST(GroupPlanning, UnitsTheSharedSearchCannotReachPlanAlone) {
    TextGrid grid({"..#..", "..#..", "..#.."});
    Pathfinder finder;
    const Pathfinder::GroupPlan plan = finder.planGroup(grid.view(), {centre(0, 1), centre(4, 1)}, centre(3, 1));
    // The first unit is cut off from the goal by the blocked column and so ends at the free cell
    // nearest to it, while the second, on the goal's side, is served as usual.
    EXPECT_EQ(plan.paths[0].waypoints, std::vector<glm::vec2>{centre(1, 1)});  // nearest on its island
    EXPECT_EQ(plan.paths[1].waypoints.back(), centre(3, 1));
    // A group of one goes to the goal itself.
    const glm::vec2 goal(3.2f, 1.7f);
    // With a single unit there is nothing to spread out, so its last waypoint is the exact goal
    // (3.2, 1.7) and not the centre of cell (3, 1).
    EXPECT_EQ(finder.planGroup(grid.view(), {centre(4, 1)}, goal).paths[0].waypoints.back(), goal);
}

}  // namespace

namespace {

// Arrival points hidden from the goal behind obstacles are reached by ways around them.
TEST(GroupPlanning, EveryLegIsWalkableAmongRandomObstacles) {
    std::mt19937 random(99);
    std::vector<std::string> rows(40, std::string(40, '.'));
    for (auto& row : rows)
        for (char& c : row) c = random() % 100 < 30 ? '#' : '.';
    TextGrid grid(rows);
    const NavigationGrid view = grid.view();
    std::vector<glm::vec2> starts;
    // The limit of 60 is checked between rows only, so a row that has begun is finished and the
    // count may pass it by a few. Units in pockets cut off from the goal stay in the list, and
    // their legs must be walkable too.
    for (int y = 0; y < 10 && starts.size() < 60; ++y)
        for (int x = 0; x < 10; ++x)
            if (view.isNavigable(x, y)) starts.push_back(centre(x, y));
    Pathfinder finder;
    const Pathfinder::GroupPlan plan = finder.planGroup(view, starts, centre(30, 30));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        glm::vec2 from = starts[i];
        for (glm::vec2 p : plan.paths[i].waypoints) {
            EXPECT_TRUE(view.lineOfSight(from, p)) << "unit " << i << " to " << p.x << ", " << p.y;
            from = p;
        }
    }
}

}  // namespace

namespace {

// A search advanced a few nodes at a time ends exactly as one run at once, and never expands
// more than it was allowed per call.
TEST(SlicedSearch, EndsAsOneRunAndKeepsToEachSlice) {
    std::mt19937 random(7);
    std::vector<std::string> rows(48, std::string(48, '.'));
    for (auto& row : rows)
        for (char& c : row) c = random() % 100 < 25 ? '#' : '.';
    // Frees cells (1, 1), (2, 1) and (1, 2), the starting cells of the path and the group below,
    // whatever the random fill put there.
    rows[1][1] = rows[1][2] = rows[2][1] = '.';
    TextGrid grid(rows);
    const NavigationGrid view = grid.view();
    Pathfinder whole, sliced;
    const PathResult expected = whole.findPath(view, centre(1, 1), centre(45, 40));
    sliced.beginPath(view, centre(1, 1), centre(45, 40));
    int calls = 0;
    // The body runs after each call that left the search unfinished; before holds the count at the
    // end of the previous call, so the difference is the work of one slice.
    for (int before = 0; !sliced.advance(view, 7); before = sliced.expandedNodes(), ++calls) {
        ASSERT_LE(sliced.expandedNodes() - before, 7);
    }
    // Makes sure the search really was split; one that ended in the first slice would prove
    // nothing about resuming.
    EXPECT_GT(calls, 3);
    const PathResult path = sliced.takePath(view);
    EXPECT_EQ(path.waypoints, expected.waypoints);
    EXPECT_EQ(path.expandedNodes, expected.expandedNodes);
    EXPECT_DOUBLE_EQ(path.gridCost, expected.gridCost);

    const std::vector<glm::vec2> starts{centre(1, 1), centre(2, 1), centre(1, 2)};
    const Pathfinder::GroupPlan plan = whole.planGroup(view, starts, centre(45, 40));
    // The same object goes from a finished single path to a group, so this also covers the change
    // of search kind.
    sliced.beginGroup(view, starts, centre(45, 40));
    for (int before = 0; !sliced.advance(view, 5); before = sliced.expandedNodes()) ASSERT_LE(sliced.expandedNodes() - before, 5);
    const Pathfinder::GroupPlan slicedPlan = sliced.takeGroup(view);
    // No unit needed a search of its own, so the node counts compared next cover the whole work of
    // both plans.
    EXPECT_TRUE(slicedPlan.plannedAlone.empty());
    EXPECT_EQ(slicedPlan.sharedExpandedNodes, plan.sharedExpandedNodes);
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(slicedPlan.paths[i].waypoints, plan.paths[i].waypoints) << i;
}

}  // namespace
