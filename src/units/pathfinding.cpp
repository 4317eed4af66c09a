// Pathfinding: grid line of sight, A* over the navigation flags and path smoothing.
#include "units/pathfinding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace {

constexpr double diagonalCost = 1.4142135623730951;
// How close (in world units) a leg may pass a cell corner before both cells beside the corner
// count as touched: more than the rounding of float positions on the largest terrains, so a
// unit walking the leg in float steps never lands in a cell the check did not see.
constexpr double cornerTolerance = 1e-3;

double octile(glm::ivec2 a, glm::ivec2 b) {
    const double dx = std::abs(double(a.x) - double(b.x)), dy = std::abs(double(a.y) - double(b.y));
    return std::max(dx, dy) + (diagonalCost - 1.0) * std::min(dx, dy);
}

int saturatedFloor(double v) {
    // Far outside any grid, but the neighbours of the cell still fit an int.
    constexpr double limit = 1 << 30;
    return static_cast<int>(std::clamp(std::floor(v), -limit, limit));
}

struct OpenNode {
    double f;
    double g;
    std::int32_t cell;
    // Lowest f first; among equals the deepest node (nearest to the goal), then the lowest index,
    // so that equal-cost paths are chosen the same way on every run.
    bool operator<(const OpenNode& o) const {
        if (f != o.f) return f > o.f;
        if (g != o.g) return g < o.g;
        return cell > o.cell;
    }
};

// The moves out of a cell: to the eight neighbours that are navigable, diagonally only when
// both cells beside the diagonal are navigable too (no corner cutting).
template <typename Visit>
void forEachMove(const NavigationGrid& grid, glm::ivec2 cell, Visit visit) {
    for (int ox = -1; ox <= 1; ++ox) {
        for (int oy = -1; oy <= 1; ++oy) {
            if ((ox == 0 && oy == 0) || !grid.isNavigable(cell.x + ox, cell.y + oy)) continue;
            const bool diagonal = ox != 0 && oy != 0;
            if (diagonal && (!grid.isNavigable(cell.x + ox, cell.y) || !grid.isNavigable(cell.x, cell.y + oy))) continue;
            visit(glm::ivec2(cell.x + ox, cell.y + oy), diagonal ? diagonalCost : 1.0);
        }
    }
}

}  // namespace

NavigationGrid::NavigationGrid(glm::ivec2 cells, const std::vector<bool>& navigation)
    : size(glm::max(cells, glm::ivec2(0))), flags(navigation) {
    if (static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) != flags.size()) size = glm::ivec2(0);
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
    // Every crossing of a cell border up to the end of the segment; one near a corner takes
    // both cells beside it and then the diagonal one.
    while (std::min(nextX, nextY) <= 1.0) {
        if (std::abs(nextX - nextY) <= tolerance) {
            if (!isNavigable(cell.x + stepX, cell.y) || !isNavigable(cell.x, cell.y + stepY)) return false;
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
        if (!isNavigable(cell.x, cell.y)) return false;
    }
    return true;
}

void Pathfinder::prepare(std::size_t cells) {
    if (costs.size() != cells) {
        costs.assign(cells, 0.0);
        parents.assign(cells, -1);
        stamps.assign(cells, 0);
        closed.assign(cells, 0);
        stamp = 0;
    }
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp = 1;
    }
}

bool Pathfinder::relax(std::int32_t cell, std::int32_t parent, double cost) {
    if (stamps[cell] != stamp) {
        stamps[cell] = stamp;
        closed[cell] = 0;
    } else if (closed[cell] || cost >= costs[cell]) {
        return false;
    }
    costs[cell] = cost;
    parents[cell] = parent;
    return true;
}

glm::ivec2 Pathfinder::nearestNavigableCell(const NavigationGrid& grid, glm::vec2 point) {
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
                if (!grid.isNavigable(x, y)) continue;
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

std::vector<glm::ivec2> Pathfinder::findCellPath(const NavigationGrid& grid, glm::ivec2 from, glm::vec2 goal, double* cost,
                                                 bool* reached, bool* exhausted, int* expanded) {
    const glm::ivec2 size = grid.getSize();
    prepare(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y));
    const glm::ivec2 goalCell = NavigationGrid::cellOf(goal);
    const bool goalNavigable = grid.isNavigable(goalCell.x, goalCell.y);
    auto distanceToGoal = [&](glm::ivec2 cell) {
        const glm::dvec2 offset = glm::dvec2(NavigationGrid::centreOf(cell)) - glm::dvec2(goal);
        return glm::dot(offset, offset);
    };

    std::priority_queue<OpenNode> open;
    const std::int32_t start = grid.index(from.x, from.y);
    relax(start, -1, 0.0);
    open.push({octile(from, goalCell), 0.0, start});
    std::int32_t best = start;
    double bestDistance = distanceToGoal(from);
    *reached = false;
    *exhausted = false;
    *expanded = 0;

    while (!open.empty()) {
        const OpenNode node = open.top();
        open.pop();
        if (closed[node.cell] || node.g > costs[node.cell]) continue;
        closed[node.cell] = 1;
        ++*expanded;
        const glm::ivec2 cell(node.cell / size.y, node.cell % size.y);
        const double d = distanceToGoal(cell);
        if (d < bestDistance || (d == bestDistance && node.g < costs[best])) {
            best = node.cell;
            bestDistance = d;
        }
        if (goalNavigable && cell == goalCell) {
            *reached = true;
            break;
        }
        if (*expanded >= nodeBudget) {
            *exhausted = true;
            break;
        }
        forEachMove(grid, cell, [&](glm::ivec2 next, double stepCost) {
            const std::int32_t n = grid.index(next.x, next.y);
            const double g = node.g + stepCost;
            if (relax(n, node.cell, g)) open.push({g + octile(next, goalCell), g, n});
        });
    }

    *cost = costs[best];
    std::vector<glm::ivec2> cells;
    for (std::int32_t c = best; c >= 0; c = parents[c]) cells.emplace_back(c / size.y, c % size.y);
    std::reverse(cells.begin(), cells.end());
    return cells;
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

PathResult Pathfinder::findPath(const NavigationGrid& grid, glm::vec2 start, glm::vec2 goal) {
    PathResult result;
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(goal.x) || !std::isfinite(goal.y)) return result;
    glm::ivec2 from = NavigationGrid::cellOf(start);
    glm::vec2 anchor = start;
    if (!grid.isNavigable(from.x, from.y)) {
        // A unit standing where it may not stand first walks to the nearest place it may.
        from = nearestNavigableCell(grid, start);
        if (from.x < 0) return result;
        anchor = NavigationGrid::centreOf(from);
        result.waypoints.push_back(anchor);
    }
    const std::vector<glm::ivec2> cells =
        findCellPath(grid, from, goal, &result.gridCost, &result.reachesGoal, &result.budgetExhausted, &result.expandedNodes);
    std::vector<glm::vec2> points;
    for (std::size_t i = 1; i + 1 < cells.size(); ++i) points.push_back(NavigationGrid::centreOf(cells[i]));
    const glm::vec2 end = result.reachesGoal ? goal : NavigationGrid::centreOf(cells.back());
    if (result.waypoints.empty() || end != anchor) points.push_back(end);
    for (glm::vec2 p : smooth(grid, anchor, points)) result.waypoints.push_back(p);
    return result;
}

Pathfinder::GroupPlan Pathfinder::planGroup(const NavigationGrid& grid, const std::vector<glm::vec2>& starts, glm::vec2 goal) {
    GroupPlan plan;
    std::vector<PathResult>& results = plan.paths;
    results.resize(starts.size());
    const glm::ivec2 size = grid.getSize();
    glm::ivec2 source = NavigationGrid::cellOf(goal);
    const bool goalNavigable = std::isfinite(goal.x) && std::isfinite(goal.y) && grid.isNavigable(source.x, source.y);
    if (!goalNavigable) source = nearestNavigableCell(grid, goal);
    if (source.x < 0) return plan;

    // Which units wait for the field to reach their cell.
    prepare(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y));
    std::vector<std::int32_t> startCells(starts.size(), -1);
    std::vector<std::uint8_t> isStart(costs.size(), 0);
    std::size_t waiting = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const glm::ivec2 c = NavigationGrid::cellOf(starts[i]);
        if (!grid.isNavigable(c.x, c.y)) continue;
        startCells[i] = grid.index(c.x, c.y);
        if (!isStart[static_cast<std::size_t>(startCells[i])]) ++waiting;
        isStart[static_cast<std::size_t>(startCells[i])] = 1;
    }

    // Dijkstra from the goal's cell; the moves are symmetric, so a cell's parent is its next
    // step toward the goal.
    std::vector<glm::ivec2> lattice, others;
    std::priority_queue<OpenNode> open;
    const std::int32_t first = grid.index(source.x, source.y);
    relax(first, -1, 0.0);
    open.push({0.0, 0.0, first});
    int expanded = 0;
    std::size_t reachedStarts = 0;
    while (!open.empty() && expanded < nodeBudget) {
        const OpenNode node = open.top();
        open.pop();
        if (closed[node.cell] || node.g > costs[node.cell]) continue;
        closed[node.cell] = 1;
        ++expanded;
        const glm::ivec2 cell(node.cell / size.y, node.cell % size.y);
        const glm::ivec2 offset = cell - source;
        (offset.x % 2 == 0 && offset.y % 2 == 0 ? lattice : others).push_back(cell);
        if (isStart[static_cast<std::size_t>(node.cell)]) {
            isStart[static_cast<std::size_t>(node.cell)] = 0;
            reachedStarts += 1;
        }
        if (reachedStarts == waiting && lattice.size() >= starts.size()) break;
        forEachMove(grid, cell, [&](glm::ivec2 next, double stepCost) {
            const std::int32_t n = grid.index(next.x, next.y);
            const double g = node.g + stepCost;
            if (relax(n, node.cell, g)) open.push({g, g, n});
        });
    }

    // Units the field reached, nearest first, take the arrival points nearest the goal.
    auto reached = [&](std::size_t i) {
        const std::int32_t c = startCells[i];
        return c >= 0 && stamps[c] == stamp && closed[c];
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (reached(i)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[startCells[a]] < costs[startCells[b]]; });
    std::vector<glm::ivec2> slots = std::move(lattice);
    slots.insert(slots.end(), others.begin(), others.end());

    // Every reached cell's parent links lead to the goal, so a unit's way to its arrival point
    // is its way up the tree to the first cell it shares with the arrival point's way, then
    // down that one: every step a move the search made. Smoothing then straightens it.
    std::vector<std::uint32_t> marks(costs.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const glm::ivec2 slotCell = slots[k % slots.size()];
        const auto mark = static_cast<std::uint32_t>(k + 1);
        std::vector<std::int32_t> cells;
        for (std::int32_t c = startCells[i]; c >= 0; c = parents[c]) {
            cells.push_back(c);
            marks[static_cast<std::size_t>(c)] = mark;
        }
        std::vector<std::int32_t> down;
        std::int32_t meet = grid.index(slotCell.x, slotCell.y);
        for (; marks[static_cast<std::size_t>(meet)] != mark; meet = parents[meet]) down.push_back(meet);
        cells.resize(static_cast<std::size_t>(std::find(cells.begin(), cells.end(), meet) - cells.begin()) + 1);
        cells.insert(cells.end(), down.rbegin(), down.rend());

        std::vector<glm::vec2> points;
        for (std::int32_t c : cells) points.push_back(NavigationGrid::centreOf({c / size.y, c % size.y}));
        // Cell centres keep arrival points two cells apart; a lone unit goes to the goal itself.
        if (order.size() == 1 && slotCell == source && goalNavigable) points.back() = goal;
        PathResult& result = results[i];
        result.waypoints = smooth(grid, starts[i], points);
        // Up to the meeting cell and down to the arrival point, as walked before smoothing.
        const std::int32_t slotIndex = grid.index(slotCell.x, slotCell.y);
        result.gridCost = costs[startCells[i]] + costs[slotIndex] - 2.0 * costs[meet];
        result.reachesGoal = true;
    }
    plan.sharedExpandedNodes = expanded;
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (!reached(i)) results[i] = findPath(grid, starts[i], goal);
    return plan;
}
