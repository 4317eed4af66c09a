// Pathfinding on the terrain's navigation grid: shortest paths over navigable cells, smoothed
// into a few straight legs that units can walk, with a bounded amount of work per search.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

// A read-only view of navigation flags: `size` cells, flags stored x-major (x * size.y + y), as
// the terrain stores them. The flags must outlive the view.
class NavigationGrid {
public:
    NavigationGrid(glm::ivec2 size, const std::vector<bool>& flags);

    glm::ivec2 getSize() const { return size; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < size.x && y < size.y; }
    bool isNavigable(int x, int y) const { return contains(x, y) && flags[static_cast<std::size_t>(index(x, y))]; }
    int index(int x, int y) const { return x * size.y + y; }
    // The cell containing a point; cells outside the grid for points outside it.
    static glm::ivec2 cellOf(glm::vec2 point);
    static glm::vec2 centreOf(glm::ivec2 cell) { return glm::vec2(cell) + 0.5f; }

    // Whether a unit can walk the straight segment from a to b: every cell the segment touches
    // is navigable. A segment through a cell corner touches the cells on both sides of it, so
    // a leg never grazes a blocked corner that float rounding could make it step into.
    bool lineOfSight(glm::vec2 a, glm::vec2 b) const;

private:
    glm::ivec2 size;
    const std::vector<bool>& flags;
};

struct PathResult {
    // The points to walk through, in order, without the start; the last one is the goal itself
    // when it is reachable, else the centre of the reachable cell nearest to it. Empty when no
    // navigable cell can be reached at all.
    std::vector<glm::vec2> waypoints;
    // Length of the shortest grid path found, from the start cell (or the navigable cell the
    // start steps to) to the last cell, in cells: 1 straight, sqrt(2) diagonally.
    double gridCost = 0.0;
    bool reachesGoal = false;
    // The node budget ran out before the search finished: the path leads to the explored cell
    // nearest to the goal, and walking it and searching again gets further.
    bool budgetExhausted = false;
    int expandedNodes = 0;
};

// A* with the octile distance, eight neighbours and no corner cutting (a diagonal step needs
// both cells beside it free), then greedy line-of-sight smoothing. Its work arrays are kept
// between searches and stamped per search, so a search costs what it explores, not the map.
class Pathfinder {
public:
    static constexpr int defaultNodeBudget = 1 << 17;

    PathResult findPath(const NavigationGrid& grid, glm::vec2 start, glm::vec2 goal);
    // The cells of the shortest path and its cost, before smoothing; from/to must be navigable.
    // Exposed for tests that check optimality cell by cell.
    std::vector<glm::ivec2> findCellPath(const NavigationGrid& grid, glm::ivec2 from, glm::vec2 goal, double* cost,
                                         bool* reached, bool* exhausted, int* expanded);

    // The navigable cell whose centre is nearest to a point (ties: lowest x, then lowest y);
    // (-1, -1) when the grid has none.
    static glm::ivec2 nearestNavigableCell(const NavigationGrid& grid, glm::vec2 point);
    // Drops every point that the one before the last kept point sees past it.
    static std::vector<glm::vec2> smooth(const NavigationGrid& grid, glm::vec2 from, const std::vector<glm::vec2>& points);

    // Paths for a group sent to one goal: one reverse search from the goal (a tree of next
    // cells toward it) serves every unit it reaches; each unit gets its own arrival
    // point, two cells apart from the others' (a checkerboard of every other cell around the
    // goal, nearest first, the goal's own cell first; the goal itself for a group of one), so the group does not pile on one point.
    // Units the shared search does not reach (another island, past the budget) plan alone,
    // to the goal. Paths in the order of `starts`.
    struct GroupPlan {
        std::vector<PathResult> paths;
        // Nodes the shared search expanded (the units' own searches count in their paths).
        int sharedExpandedNodes = 0;
    };
    GroupPlan planGroup(const NavigationGrid& grid, const std::vector<glm::vec2>& starts, glm::vec2 goal);

    // Nodes one search may expand; > 0.
    int nodeBudget = defaultNodeBudget;

private:
    void prepare(std::size_t cells);
    // Records a cheaper way to a cell not yet closed in this search; false if it is not one.
    bool relax(std::int32_t cell, std::int32_t parent, double cost);

    std::vector<double> costs;
    std::vector<std::int32_t> parents;
    std::vector<std::uint32_t> stamps;
    std::vector<std::uint8_t> closed;
    std::uint32_t stamp = 0;
};
