// Pathfinding: the search layout of the navigation grid, grid line of sight, A* and the group's
// reverse search in slices, and path smoothing.
#include "units/pathfinding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double diagonalCost = 1.4142135623730951;
// How close (in world units) a leg may pass a cell corner before both cells beside the corner
// count as touched: more than the rounding of float positions on the largest terrains, so a
// unit walking the leg in float steps never lands in a cell the check did not see.
constexpr double cornerTolerance = 1e-3;
// The eight moves: four straight ones, then the diagonals.
constexpr int moveX[NavigationGrid::moveCount] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int moveY[NavigationGrid::moveCount] = {0, 0, 1, -1, 1, -1, 1, -1};

double octile(glm::ivec2 a, glm::ivec2 b) {
    const double dx = std::abs(double(a.x) - double(b.x)), dy = std::abs(double(a.y) - double(b.y));
    return std::max(dx, dy) + (diagonalCost - 1.0) * std::min(dx, dy);
}

int saturatedFloor(double v) {
    // Far outside any grid, but the neighbours of the cell still fit an int.
    constexpr double limit = 1 << 30;
    return static_cast<int>(std::clamp(std::floor(v), -limit, limit));
}

double squaredDistance(glm::vec2 a, glm::vec2 b) {
    const glm::dvec2 offset = glm::dvec2(a) - glm::dvec2(b);
    return glm::dot(offset, offset);
}

}  // namespace

NavigationGrid::NavigationGrid(glm::ivec2 cells, const std::vector<bool>& navigation) : size(glm::max(cells, glm::ivec2(0))) {
    if (static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) != navigation.size()) size = glm::ivec2(0);
    stride = size.y + 2;
    const std::size_t count = static_cast<std::size_t>(size.x + 2) * static_cast<std::size_t>(stride);
    open.assign(count, 0);
    moves.assign(count, 0);
    for (int k = 0; k < moveCount; ++k) offsets[static_cast<std::size_t>(k)] = moveX[k] * stride + moveY[k];
    auto flag = navigation.begin();
    for (int x = 0; x < size.x; ++x)
        for (int y = 0; y < size.y; ++y) open[static_cast<std::size_t>(padded(x, y))] = *flag++ ? 1 : 0;
    for (int x = 0; x < size.x; ++x) {
        for (int y = 0; y < size.y; ++y) {
            const int node = padded(x, y);
            if (!open[static_cast<std::size_t>(node)]) continue;
            std::uint8_t mask = 0;
            for (int k = 0; k < moveCount; ++k) {
                const bool free = open[static_cast<std::size_t>(node + offsets[static_cast<std::size_t>(k)])] &&
                                  (!isDiagonal(k) || (open[static_cast<std::size_t>(node + moveX[k] * stride)] &&
                                                      open[static_cast<std::size_t>(node + moveY[k])]));
                if (free) mask |= static_cast<std::uint8_t>(1u << k);
            }
            moves[static_cast<std::size_t>(node)] = mask;
        }
    }
}

glm::ivec2 NavigationGrid::cellOf(glm::vec2 point) { return glm::ivec2(saturatedFloor(point.x), saturatedFloor(point.y)); }

bool NavigationGrid::lineOfSight(glm::vec2 a, glm::vec2 b) const {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
    glm::ivec2 cell = cellOf(a);
    if (!isNavigable(cell.x, cell.y)) return false;
    const glm::ivec2 last = cellOf(b);
    if (!isNavigable(last.x, last.y)) return false;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return true;
    const double tolerance = cornerTolerance / length;
    constexpr double never = std::numeric_limits<double>::infinity();
    const int stepX = dx > 0 ? 1 : (dx < 0 ? -1 : 0), stepY = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const double deltaX = stepX ? 1.0 / std::abs(dx) : never, deltaY = stepY ? 1.0 / std::abs(dy) : never;
    double nextX = stepX > 0 ? (cell.x + 1.0 - a.x) / dx : (stepX < 0 ? (a.x - double(cell.x)) / -dx : never);
    double nextY = stepY > 0 ? (cell.y + 1.0 - a.y) / dy : (stepY < 0 ? (a.y - double(cell.y)) / -dy : never);
    // Every crossing of a cell border up to the end of the segment (all within a cell of the
    // end cells, which are in the grid: the border of blocked cells holds them); one near a
    // corner takes both cells beside it and then the diagonal one.
    while (std::min(nextX, nextY) <= 1.0) {
        if (std::abs(nextX - nextY) <= tolerance) {
            if (!openAt(cell.x + stepX, cell.y) || !openAt(cell.x, cell.y + stepY)) return false;
            cell += glm::ivec2(stepX, stepY);
            nextX += deltaX;
            nextY += deltaY;
        } else if (nextX < nextY) {
            cell.x += stepX;
            nextX += deltaX;
        } else {
            cell.y += stepY;
            nextY += deltaY;
        }
        if (!openAt(cell.x, cell.y)) return false;
    }
    return true;
}

void Pathfinder::prepare(int nodes) {
    const auto count = static_cast<std::size_t>(nodes);
    if (costs.size() != count) {
        costs.assign(count, 0.0);
        parents.assign(count, -1);
        stamps.assign(count, 0);
        closed.assign(count, 0);
        // A group's arrays are made by the first group search on this size.
        marks.clear();
        memo.clear();
        memoStamps.clear();
        startStamps.clear();
        placeStamps.clear();
        stamp = 0;
    }
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        std::fill(memoStamps.begin(), memoStamps.end(), 0);
        std::fill(startStamps.begin(), startStamps.end(), 0);
        std::fill(placeStamps.begin(), placeStamps.end(), 0);
        stamp = 1;
    }
    for (auto& bucket : buckets) bucket.clear();
    currentBandNodes.clear();
    lateArrivals.clear();
    queued = 0;
    expanded = 0;
    over = false;
}

bool Pathfinder::relax(std::int32_t node, std::int32_t parent, double cost) {
    const auto n = static_cast<std::size_t>(node);
    if (stamps[n] != stamp) {
        stamps[n] = stamp;
        closed[n] = 0;
    } else if (closed[n] || cost >= costs[n]) {
        return false;
    }
    costs[n] = cost;
    parents[n] = parent;
    return true;
}

namespace {

// Lowest f first; among equals the deepest node (nearest to the goal), then the lowest node, so
// that equal-cost paths are chosen the same way on every run.
struct LaterThan {
    template <typename Node>
    bool operator()(const Node& a, const Node& b) const {
        if (a.f != b.f) return a.f > b.f;
        if (a.g != b.g) return a.g < b.g;
        return a.node > b.node;
    }
};

}  // namespace

void Pathfinder::push(double f, double g, std::int32_t node) {
    ++queued;
    const std::int64_t band = static_cast<std::int64_t>(std::floor(f));
    if (band > currentBand) {
        buckets[static_cast<std::size_t>(band % bandCount)].push_back({f, g, node});
    } else {
        // Due in the current band (or a hair below it, by rounding): among the late arrivals.
        lateArrivals.push_back({f, g, node});
        std::push_heap(lateArrivals.begin(), lateArrivals.end(), LaterThan());
    }
}

bool Pathfinder::pop(OpenNode& top) {
    if (queued == 0) return false;
    --queued;
    while (currentBandNodes.empty() && lateArrivals.empty()) {
        // The next band: sorted latest first, so that the earliest node is always at the back.
        ++currentBand;
        std::swap(currentBandNodes, buckets[static_cast<std::size_t>(currentBand % bandCount)]);
        if (orderWithinBands) std::sort(currentBandNodes.begin(), currentBandNodes.end(), LaterThan());
    }
    if (lateArrivals.empty() || (!currentBandNodes.empty() && LaterThan()(lateArrivals.front(), currentBandNodes.back()))) {
        top = currentBandNodes.back();
        currentBandNodes.pop_back();
    } else {
        std::pop_heap(lateArrivals.begin(), lateArrivals.end(), LaterThan());
        top = lateArrivals.back();
        lateArrivals.pop_back();
    }
    return true;
}

bool Pathfinder::closeNext(OpenNode& top) {
    while (pop(top)) {
        const auto n = static_cast<std::size_t>(top.node);
        // Entries a cheaper way to the same node superseded are skipped.
        if (closed[n] || top.g > costs[n]) continue;
        closed[n] = 1;
        ++expanded;
        return true;
    }
    return false;
}

template <typename Estimate>
void Pathfinder::openMoves(const NavigationGrid& grid, const OpenNode& from, Estimate estimate) {
    const std::uint8_t moves = grid.movesFrom(from.node);
    for (int k = 0; k < NavigationGrid::moveCount; ++k) {
        if (!(moves & (1u << k))) continue;
        const std::int32_t next = from.node + grid.moveOffset(k);
        const double g = from.g + (NavigationGrid::isDiagonal(k) ? diagonalCost : 1.0);
        if (relax(next, from.node, g)) push(g + estimate(k), g, next);
    }
}

glm::ivec2 Pathfinder::nearestNavigableCell(const NavigationGrid& grid, glm::vec2 point) {
    return nearestCellWhere(grid, point, [](int, int) { return true; });
}

std::vector<glm::vec2> Pathfinder::smooth(const NavigationGrid& grid, glm::vec2 from, const std::vector<glm::vec2>& points) {
    std::vector<glm::vec2> kept;
    glm::vec2 anchor = from;
    bool endTried = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Open ground is the common case: one long check per anchor, instead of one per point,
        // when the anchor sees the end.
        if (!endTried && i + 1 < points.size()) {
            endTried = true;
            if (grid.lineOfSight(anchor, points.back())) {
                kept.push_back(points.back());
                break;
            }
        }
        if (i + 1 < points.size() && grid.lineOfSight(anchor, points[i + 1])) continue;
        kept.push_back(points[i]);
        anchor = points[i];
        endTried = false;
    }
    return kept;
}

void Pathfinder::leapSmooth(const NavigationGrid& grid, glm::vec2 from, const std::vector<glm::vec2>& points, std::vector<glm::vec2>& kept) {
    glm::vec2 anchor = from;
    for (std::size_t i = 0; i < points.size();) {
        // points[lo] is the farthest point known to be seen; points[hi] the nearest known not to
        // be, or the last point. Reach out by doubling, then halve the gap.
        std::size_t lo = i, hi = i;
        for (std::size_t step = 1;; step *= 2) {
            hi = std::min(i + step, points.size() - 1);
            if (hi == lo || !grid.lineOfSight(anchor, points[hi])) break;
            lo = hi;
        }
        while (hi > lo + 1) {
            const std::size_t middle = lo + (hi - lo) / 2;
            (grid.lineOfSight(anchor, points[middle]) ? lo : hi) = middle;
        }
        kept.push_back(points[lo]);
        anchor = points[lo];
        i = lo + 1;
    }
}

void Pathfinder::beginPath(const NavigationGrid& grid, glm::vec2 start, glm::vec2 target) {
    prepare(grid.nodeCount());
    kind = Kind::path;
    orderWithinBands = true;
    partial = PathResult();
    best = -1;
    goal = target;
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(goal.x) || !std::isfinite(goal.y)) {
        over = true;
        return;
    }
    glm::ivec2 from = NavigationGrid::cellOf(start);
    anchor = start;
    if (!grid.isNavigable(from.x, from.y)) {
        // A unit standing where it may not stand first walks to the nearest place it may.
        from = nearestNavigableCell(grid, start);
        if (from.x < 0) {
            over = true;
            return;
        }
        anchor = NavigationGrid::centreOf(from);
        partial.waypoints.push_back(anchor);
    }
    goalCell = NavigationGrid::cellOf(goal);
    goalNavigable = grid.isNavigable(goalCell.x, goalCell.y);
    best = grid.padded(from.x, from.y);
    bestDistance = squaredDistance(NavigationGrid::centreOf(from), goal);
    relax(best, -1, 0.0);
    const double f = octile(from, goalCell);
    currentBand = static_cast<std::int64_t>(std::floor(f));
    push(f, 0.0, best);
}

bool Pathfinder::advancePath(const NavigationGrid& grid, int maxNodes) {
    const int goalNode = goalNavigable ? grid.padded(goalCell.x, goalCell.y) : -1;
    const int stop = expanded + maxNodes;
    OpenNode top;
    while (queued > 0) {
        if (expanded >= stop) return false;
        if (!closeNext(top)) break;
        const glm::ivec2 cell = grid.cellAt(top.node);
        const double d = squaredDistance(NavigationGrid::centreOf(cell), goal);
        if (d < bestDistance || (d == bestDistance && top.g < costs[static_cast<std::size_t>(best)])) {
            best = top.node;
            bestDistance = d;
        }
        if (top.node == goalNode) {
            partial.reachesGoal = true;
            return true;
        }
        if (expanded >= nodeBudget) {
            partial.budgetExhausted = true;
            return true;
        }
        openMoves(grid, top, [&](int k) { return octile(cell + glm::ivec2(moveX[k], moveY[k]), goalCell); });
    }
    return true;
}

PathResult Pathfinder::takePath(const NavigationGrid& grid) {
    PathResult result = std::move(partial);
    partial = PathResult();
    kind = Kind::none;
    result.expandedNodes = expanded;
    if (best < 0) return result;
    result.gridCost = costs[static_cast<std::size_t>(best)];
    std::vector<std::int32_t> nodes;
    for (std::int32_t c = best; c >= 0; c = parents[static_cast<std::size_t>(c)]) nodes.push_back(c);
    std::reverse(nodes.begin(), nodes.end());
    std::vector<glm::vec2> points;
    for (std::size_t i = 1; i + 1 < nodes.size(); ++i) points.push_back(grid.centreAt(nodes[i]));
    const glm::vec2 end = result.reachesGoal ? goal : grid.centreAt(nodes.back());
    if (result.waypoints.empty() || end != anchor) points.push_back(end);
    for (glm::vec2 p : smooth(grid, anchor, points)) result.waypoints.push_back(p);
    return result;
}

bool Pathfinder::advance(const NavigationGrid& grid, int maxNodes) {
    if (!over) over = kind == Kind::path ? advancePath(grid, maxNodes) : kind == Kind::group ? advanceGroup(grid, maxNodes) : true;
    return over;
}

PathResult Pathfinder::findPath(const NavigationGrid& grid, glm::vec2 start, glm::vec2 goal) {
    beginPath(grid, start, goal);
    advance(grid, std::numeric_limits<int>::max());
    return takePath(grid);
}

void Pathfinder::beginGroup(const NavigationGrid& grid, std::vector<glm::vec2> unitStarts, glm::vec2 target,
                            std::vector<glm::vec2> unitPlaces) {
    prepare(grid.nodeCount());
    if (marks.size() != costs.size()) {
        marks.assign(costs.size(), 0);
        memo.assign(costs.size(), -1);
        memoStamps.assign(costs.size(), 0);
        startStamps.assign(costs.size(), 0);
        placeStamps.assign(costs.size(), 0);
        mark = 0;
    }
    kind = Kind::group;
    // Every move costs at least one band, so no node of a band can give a cheaper way to
    // another of the same band: when a band's turn comes, its costs are final, and its nodes
    // may be expanded in any order. Skipping the sort halves the cost of the search.
    orderWithinBands = false;
    starts = std::move(unitStarts);
    goal = target;
    startNodes.assign(starts.size(), -1);
    waiting = reachedStarts = 0;
    places = std::move(unitPlaces);
    placeNodes.assign(places.size(), -1);
    placesWaiting = reachedPlaces = 0;
    lattice.clear();
    others.clear();
    glm::ivec2 source = NavigationGrid::cellOf(goal);
    goalNavigable = std::isfinite(goal.x) && std::isfinite(goal.y) && grid.isNavigable(source.x, source.y);
    if (!goalNavigable) source = nearestNavigableCell(grid, goal);
    goalCell = source;
    if (source.x < 0) {
        over = true;
        return;
    }
    // Which nodes hold units the search has still to reach.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const glm::ivec2 c = NavigationGrid::cellOf(starts[i]);
        if (!grid.isNavigable(c.x, c.y)) continue;
        startNodes[i] = grid.padded(c.x, c.y);
        std::uint32_t& waits = startStamps[static_cast<std::size_t>(startNodes[i])];
        if (waits != stamp) ++waiting;
        waits = stamp;
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const glm::ivec2 c = NavigationGrid::cellOf(places[i]);
        if (!std::isfinite(places[i].x) || !std::isfinite(places[i].y) || !grid.isNavigable(c.x, c.y)) continue;
        placeNodes[i] = grid.padded(c.x, c.y);
        std::uint32_t& waits = placeStamps[static_cast<std::size_t>(placeNodes[i])];
        if (waits != stamp) ++placesWaiting;
        waits = stamp;
    }
    const std::int32_t first = grid.padded(source.x, source.y);
    relax(first, -1, 0.0);
    currentBand = 0;
    push(0.0, 0.0, first);
}

bool Pathfinder::advanceGroup(const NavigationGrid& grid, int maxNodes) {
    // Dijkstra from the goal's cell; the moves are symmetric, so a node's parent is its next
    // step toward the goal.
    const int stop = expanded + maxNodes;
    OpenNode top;
    while (queued > 0 && expanded < nodeBudget) {
        if (expanded >= stop) return false;
        if (!closeNext(top)) break;
        const auto n = static_cast<std::size_t>(top.node);
        const glm::ivec2 offset = grid.cellAt(top.node) - goalCell;
        (offset.x % 2 == 0 && offset.y % 2 == 0 ? lattice : others).push_back(top.node);
        if (startStamps[n] == stamp) {
            startStamps[n] = 0;
            reachedStarts += 1;
        }
        if (!places.empty() && placeStamps[n] == stamp) {
            placeStamps[n] = 0;
            reachedPlaces += 1;
        }
        const bool slotsFound = places.empty() ? lattice.size() >= starts.size() : reachedPlaces == placesWaiting;
        if (reachedStarts == waiting && slotsFound) return true;
        openMoves(grid, top, [](int) { return 0.0; });
    }
    return true;
}

std::int32_t Pathfinder::treeWaypoint(const NavigationGrid& grid, std::int32_t node) {
    const auto n = static_cast<std::size_t>(node);
    if (memoStamps[n] == stamp) return memo[n];
    const glm::vec2 from = grid.centreAt(node);
    std::int32_t kept = parents[n];
    for (std::int32_t next = parents[static_cast<std::size_t>(kept)]; next >= 0 && grid.lineOfSight(from, grid.centreAt(next));
         next = parents[static_cast<std::size_t>(next)])
        kept = next;
    memo[n] = kept;
    memoStamps[n] = stamp;
    return kept;
}

void Pathfinder::planInGroup(const NavigationGrid& grid, std::size_t unit, std::int32_t slot, const glm::vec2* arrival, PathResult& result) {
    // Every reached node's parent links lead to the goal, so a unit's way to its arrival point
    // is its way up the tree to the first node it shares with the arrival point's way (the
    // meeting node), then down that one: every step a move the search made. The arrival
    // point's way is short (arrival points are near the goal); it is marked, and the unit's
    // way is searched for a mark only where it can hold one: at costs no higher than the
    // arrival point's.
    if (++mark == 0) {
        std::fill(marks.begin(), marks.end(), 0);
        mark = 1;
    }
    for (std::int32_t c = slot; c >= 0; c = parents[static_cast<std::size_t>(c)]) marks[static_cast<std::size_t>(c)] = mark;
    const double slotCost = costs[static_cast<std::size_t>(slot)];
    auto marked = [&](std::int32_t c) { return marks[static_cast<std::size_t>(c)] == mark; };

    // Smoothing as `smooth` does it, but the legs between cells of the way up, which many units
    // share, come from the memo: the first leg from the unit's own position, then memoised
    // legs while they end before the meeting node; the rest (to the arrival point, which is
    // the unit's own) by leaps.
    const std::int32_t start = startNodes[unit];
    glm::vec2 anchorPoint = starts[unit];
    std::int32_t rest = start, meet = start;
    if (!marked(start)) {
        std::int32_t kept = start;
        for (;;) {
            const std::int32_t next = parents[static_cast<std::size_t>(kept)];
            if (!grid.lineOfSight(anchorPoint, grid.centreAt(next))) break;
            kept = next;
            if (marked(kept)) break;
        }
        rest = meet = kept;
        while (!marked(meet)) {
            result.waypoints.push_back(grid.centreAt(kept));
            anchorPoint = grid.centreAt(kept);
            rest = parents[static_cast<std::size_t>(kept)];
            const std::int32_t next = treeWaypoint(grid, kept);
            meet = next;
            if (costs[static_cast<std::size_t>(next)] <= slotCost) {
                // The meeting node may lie on this leg: then the leg is the rest's.
                for (meet = rest; meet != next && !marked(meet);) meet = parents[static_cast<std::size_t>(meet)];
            }
            kept = next;
        }
    }
    const double meetCost = costs[static_cast<std::size_t>(meet)];
    std::vector<glm::vec2>& points = pointBuffer;
    points.clear();
    for (std::int32_t c = rest; c != meet; c = parents[static_cast<std::size_t>(c)]) points.push_back(grid.centreAt(c));
    points.push_back(grid.centreAt(meet));
    std::vector<std::int32_t>& down = downBuffer;
    down.clear();
    for (std::int32_t c = slot; c != meet; c = parents[static_cast<std::size_t>(c)]) down.push_back(c);
    for (auto c = down.rbegin(); c != down.rend(); ++c) points.push_back(grid.centreAt(*c));
    // Cell centres keep arrival points two cells apart; a lone unit goes to the goal itself.
    if (arrival) points.back() = *arrival;
    leapSmooth(grid, anchorPoint, points, result.waypoints);
    // Up to the meeting node and down to the arrival point, as walked before smoothing.
    result.gridCost = costs[static_cast<std::size_t>(start)] + slotCost - 2.0 * meetCost;
    result.reachesGoal = true;
}

Pathfinder::GroupPlan Pathfinder::takeGroup(const NavigationGrid& grid) {
    GroupPlan plan;
    plan.paths.resize(starts.size());
    plan.sharedExpandedNodes = expanded;
    kind = Kind::none;
    auto reachedNode = [&](std::int32_t c) {
        return c >= 0 && stamps[static_cast<std::size_t>(c)] == stamp && closed[static_cast<std::size_t>(c)];
    };
    // A formation: each unit the search reached, and whose place it reached, to its place.
    if (!places.empty()) {
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (!reachedNode(startNodes[i]) || !reachedNode(placeNodes[i])) {
                plan.plannedAlone.push_back(i);
                continue;
            }
            planInGroup(grid, i, placeNodes[i], &places[i], plan.paths[i]);
        }
        return plan;
    }
    // Units the search reached, nearest first, take the arrival points nearest the goal.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < starts.size(); ++i) (reachedNode(startNodes[i]) ? order : plan.plannedAlone).push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return costs[static_cast<std::size_t>(startNodes[a])] < costs[static_cast<std::size_t>(startNodes[b])];
    });
    std::vector<std::int32_t> slots = std::move(lattice);
    slots.insert(slots.end(), others.begin(), others.end());
    const std::int32_t source = goalCell.x >= 0 ? grid.padded(goalCell.x, goalCell.y) : -1;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::int32_t slot = slots[k % slots.size()];
        const bool toGoalItself = order.size() == 1 && slot == source && goalNavigable;
        planInGroup(grid, order[k], slot, toGoalItself ? &goal : nullptr, plan.paths[order[k]]);
    }
    return plan;
}

Pathfinder::GroupPlan Pathfinder::planGroup(const NavigationGrid& grid, const std::vector<glm::vec2>& unitStarts, glm::vec2 target) {
    beginGroup(grid, unitStarts, target);
    advance(grid, std::numeric_limits<int>::max());
    GroupPlan plan = takeGroup(grid);
    for (std::size_t i : plan.plannedAlone) plan.paths[i] = findPath(grid, unitStarts[i], target);
    plan.plannedAlone.clear();
    return plan;
}
