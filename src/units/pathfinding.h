// Pathfinding on the terrain's navigation grid: shortest paths over navigable cells, smoothed
// into a few straight legs that units can walk, with a bounded amount of work per search, and
// searches that can stop after any number of nodes and go on later.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

// The navigation flags of `size` cells (given x-major, x * size.y + y, as the terrain stores
// them), copied once into the layout searches read: one byte per cell with a border of blocked
// cells around the grid, and per cell the mask of the moves that leave it, so that expanding a
// node reads one byte and no bounds. Build it once per change of the flags, not per search.
class NavigationGrid {
public:
    NavigationGrid(glm::ivec2 size, const std::vector<bool>& flags);

    glm::ivec2 getSize() const { return size; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < size.x && y < size.y; }
    bool isNavigable(int x, int y) const { return contains(x, y) && open[static_cast<std::size_t>(padded(x, y))]; }
    int index(int x, int y) const { return x * size.y + y; }
    // The cell containing a point; cells outside the grid for points outside it.
    static glm::ivec2 cellOf(glm::vec2 point);
    static glm::vec2 centreOf(glm::ivec2 cell) { return glm::vec2(cell) + 0.5f; }

    // Whether a unit can walk the straight segment from a to b: every cell the segment touches
    // is navigable. A segment through a cell corner touches the cells on both sides of it, so
    // a leg never grazes a blocked corner that float rounding could make it step into.
    bool lineOfSight(glm::vec2 a, glm::vec2 b) const;

    // --- The padded layout searches use: cell (x, y) is node (x + 1) * stride + y + 1, so node
    // order is cell order, and the eight neighbours of a cell are fixed offsets. ---
    static constexpr int moveCount = 8;
    int nodeCount() const { return static_cast<int>(open.size()); }
    int padded(int x, int y) const { return (x + 1) * stride + y + 1; }
    glm::ivec2 cellAt(int node) const { return glm::ivec2(node / stride - 1, node % stride - 1); }
    glm::vec2 centreAt(int node) const { return centreOf(cellAt(node)); }
    // Bit k set: move k leaves the node for a navigable cell, diagonally only when both cells
    // beside the diagonal are navigable (no corner cutting). 0 for blocked cells.
    std::uint8_t movesFrom(int node) const { return moves[static_cast<std::size_t>(node)]; }
    int moveOffset(int k) const { return offsets[static_cast<std::size_t>(k)]; }
    static bool isDiagonal(int k) { return k >= 4; }

private:
    // No bounds check: for cells of the grid and its border.
    bool openAt(int x, int y) const { return open[static_cast<std::size_t>(padded(x, y))]; }

    glm::ivec2 size;
    int stride;
    std::vector<std::uint8_t> open;
    std::vector<std::uint8_t> moves;
    std::array<int, moveCount> offsets;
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
//
// One search at a time runs on a Pathfinder: begin it, advance it by as many nodes as the
// caller can afford (over several frames if it likes), and take its result once advance says it
// is over. The grid must be the same object, unchanged, from begin to take.
class Pathfinder {
public:
    static constexpr int defaultNodeBudget = 1 << 17;

    // The whole search at once (begin, advance until over, take).
    PathResult findPath(const NavigationGrid& grid, glm::vec2 start, glm::vec2 goal);
    // The navigable cell whose centre is nearest to a point (ties: lowest x, then lowest y);
    // (-1, -1) when the grid has none.
    static glm::ivec2 nearestNavigableCell(const NavigationGrid& grid, glm::vec2 point);
    // The same among the navigable cells for which accept(x, y) holds.
    template <typename Accept>
    static glm::ivec2 nearestCellWhere(const NavigationGrid& grid, glm::vec2 point, Accept accept);
    // Drops every point that the one before the last kept point sees past it.
    static std::vector<glm::vec2> smooth(const NavigationGrid& grid, glm::vec2 from, const std::vector<glm::vec2>& points);
    // Appends to `kept` legs as long as a doubling-then-halving search along the points finds
    // (a few checks per leg instead of one per point); each leg is checked. Consecutive points
    // must see each other.
    static void leapSmooth(const NavigationGrid& grid, glm::vec2 from, const std::vector<glm::vec2>& points, std::vector<glm::vec2>& kept);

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
        // From takeGroup: the units the shared search did not reach, whose paths are left
        // empty for a search of their own (planGroup runs those itself).
        std::vector<std::size_t> plannedAlone;
    };
    GroupPlan planGroup(const NavigationGrid& grid, const std::vector<glm::vec2>& starts, glm::vec2 goal);

    // --- Searches in slices ---
    void beginPath(const NavigationGrid& grid, glm::vec2 start, glm::vec2 goal);
    // With `places` (one per start), each unit goes to its own place rather than to an arrival
    // point of the goal's: the search goes on until it has reached every place too, and a unit
    // whose place or start it does not reach is planned alone, to its place.
    void beginGroup(const NavigationGrid& grid, std::vector<glm::vec2> starts, glm::vec2 goal, std::vector<glm::vec2> places = {});
    // Expands at most `maxNodes` more nodes (>= 0); true once the search is over (found,
    // exhausted its node budget, or nothing left to explore).
    bool advance(const NavigationGrid& grid, int maxNodes);
    // Nodes the current search has expanded so far.
    int expandedNodes() const { return expanded; }
    PathResult takePath(const NavigationGrid& grid);
    GroupPlan takeGroup(const NavigationGrid& grid);

    // Nodes one search may expand; > 0.
    int nodeBudget = defaultNodeBudget;

private:
    struct OpenNode {
        double f;
        double g;
        std::int32_t node;
    };
    void prepare(int nodes);
    // Records a cheaper way to a node not yet closed in this search; false if it is not one.
    bool relax(std::int32_t node, std::int32_t parent, double cost);
    void push(double f, double g, std::int32_t node);
    // The next node in (f, deepest, lowest node) order; false when none is queued.
    bool pop(OpenNode& top);
    // Pops the next node still open and closes it; false when none is left.
    bool closeNext(OpenNode& top);
    // Opens (or finds cheaper ways to) the nodes one move from `from`; estimate(k) is the
    // remaining-cost estimate of the node move k leads to.
    template <typename Estimate>
    void openMoves(const NavigationGrid& grid, const OpenNode& from, Estimate estimate);
    bool advancePath(const NavigationGrid& grid, int maxNodes);
    bool advanceGroup(const NavigationGrid& grid, int maxNodes);
    // The next waypoint from a cell of the group's tree along its way to the goal: the last
    // cell of that way its centre sees all the cells up to (memoised per search).
    std::int32_t treeWaypoint(const NavigationGrid& grid, std::int32_t node);
    // One reached unit's way up the tree to where it meets its arrival point's way, then down.
    // The path ends on the slot's centre, or on `arrival` when there is one.
    void planInGroup(const NavigationGrid& grid, std::size_t unit, std::int32_t slot, const glm::vec2* arrival, PathResult& result);

    // Work arrays over the padded nodes, valid where stamps[node] == stamp.
    std::vector<double> costs;
    std::vector<std::int32_t> parents;
    std::vector<std::uint32_t> stamps;
    std::vector<std::uint8_t> closed;
    // Group searches only (made by the first one, so that a Pathfinder that only finds paths
    // does not hold them): the marks of planInGroup, the memo of treeWaypoint.
    std::vector<std::uint32_t> marks;
    std::vector<std::int32_t> memo;
    std::vector<std::uint32_t> memoStamps;
    std::uint32_t stamp = 0;
    std::uint32_t mark = 0;
    // The open nodes, in bands of f one cell wide: a move costs at most sqrt(2) and changes the
    // octile estimate by at most as much, so a new node lands at most three bands above the
    // current one, and four bands in a ring hold them all. A band is sorted once when its turn
    // comes (if it needs an order); nodes that arrive in the current band while it is being expanded (possible in A*,
    // where a move toward the goal can keep f) go to a small heap beside it. The reverse search
    // of a group, whose moves all cost at least one band, never has any.
    static constexpr int bandCount = 4;
    std::vector<OpenNode> buckets[bandCount];
    std::vector<OpenNode> currentBandNodes;
    std::vector<OpenNode> lateArrivals;
    std::int64_t currentBand = 0;
    // Whether a band is sorted when its turn comes (A*, where ties decide the path) or taken
    // as it is (the group's Dijkstra, see beginGroup).
    bool orderWithinBands = true;
    std::size_t queued = 0;

    // The search under way.
    enum class Kind { none, path, group } kind = Kind::none;
    bool over = true;
    int expanded = 0;
    glm::vec2 goal{0.0f};
    glm::ivec2 goalCell{0};
    bool goalNavigable = false;
    // A path: where it starts, what it walks first, the explored node nearest to the goal.
    PathResult partial;
    glm::vec2 anchor{0.0f};
    std::int32_t best = -1;
    double bestDistance = 0.0;
    // A group: where its units start, which nodes hold a unit still unreached, and the
    // arrival points found so far.
    std::vector<glm::vec2> starts;
    std::vector<std::int32_t> startNodes;
    std::vector<std::uint32_t> startStamps;
    std::size_t waiting = 0, reachedStarts = 0;
    // A formation's places, their nodes (-1 off the navigable cells) and which of them the
    // search has still to reach (placeStamps, as startStamps).
    std::vector<glm::vec2> places;
    std::vector<std::int32_t> placeNodes;
    std::vector<std::uint32_t> placeStamps;
    std::size_t placesWaiting = 0, reachedPlaces = 0;
    std::vector<std::int32_t> lattice, others;
    // Reused by every unit of a group, so that planning it allocates little.
    std::vector<std::int32_t> downBuffer;
    std::vector<glm::vec2> pointBuffer;
};

template <typename Accept>
glm::ivec2 Pathfinder::nearestCellWhere(const NavigationGrid& grid, glm::vec2 point, Accept accept) {
    const glm::ivec2 size = grid.getSize();
    if (size.x <= 0 || size.y <= 0 || !std::isfinite(point.x) || !std::isfinite(point.y)) return glm::ivec2(-1);
    const glm::ivec2 centre = glm::clamp(NavigationGrid::cellOf(point), glm::ivec2(0), size - 1);
    glm::ivec2 best(-1);
    double bestDistance = std::numeric_limits<double>::infinity();
    const int maxRadius = std::max(size.x, size.y);
    for (int r = 0; r <= maxRadius; ++r) {
        // Every centre of ring r lies at least r - 0.5 from the point (or from its projection
        // onto the grid, which is nearer still to every cell).
        if (r > 0 && (r - 0.5) * (r - 0.5) > bestDistance) break;
        for (int x = centre.x - r; x <= centre.x + r; ++x) {
            const bool edge = x == centre.x - r || x == centre.x + r;
            for (int y = centre.y - r; y <= centre.y + r; y += edge ? 1 : 2 * r) {
                if (!grid.isNavigable(x, y) || !accept(x, y)) continue;
                const glm::dvec2 offset = glm::dvec2(NavigationGrid::centreOf({x, y})) - glm::dvec2(point);
                const double d = glm::dot(offset, offset);
                if (d < bestDistance || (d == bestDistance && (x < best.x || (x == best.x && y < best.y)))) {
                    bestDistance = d;
                    best = glm::ivec2(x, y);
                }
                if (r == 0) break;
            }
        }
    }
    return best;
}
