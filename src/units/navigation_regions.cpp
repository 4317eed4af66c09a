// NavigationRegions: labelling the navigation grid's connected regions.
#include "units/navigation_regions.h"

// Gives each connected group of navigable cells its own number by flood fill, then answers
// reachability by comparing two numbers. All searching between cells is done in the constructor;
// the queries read the stored labels, so they need the same grid, unchanged since. During the
// build 0 also means "not visited yet". A start on a blocked cell is moved to the nearest
// navigable one, a goal never is.
NavigationRegions::NavigationRegions(const NavigationGrid& grid) : labels(static_cast<std::size_t>(grid.nodeCount()), 0) {
    // A flood fill per unlabelled navigable node; moves are symmetric (a move and its reverse
    // need the same cells free), so a fill reaches exactly the nodes that reach its seed.
    std::vector<std::int32_t> stack;
    for (std::int32_t seed = 0; seed < grid.nodeCount(); ++seed) {
        if (labels[static_cast<std::size_t>(seed)] != 0) continue;
        const glm::ivec2 cell = grid.cellAt(seed);
        if (!grid.isNavigable(cell.x, cell.y)) continue;
        ++count;
        labels[static_cast<std::size_t>(seed)] = count;
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::int32_t node = stack.back();
            stack.pop_back();
            const std::uint8_t moves = grid.movesFrom(node);
            for (int k = 0; k < NavigationGrid::moveCount; ++k) {
                if (!(moves & (1u << k))) continue;
                const auto next = static_cast<std::size_t>(node + grid.moveOffset(k));
                if (labels[next] != 0) continue;
                // Labelled when pushed rather than when popped, so no node enters the stack twice.
                labels[next] = count;
                stack.push_back(static_cast<std::int32_t>(next));
            }
        }
    }
}

std::int32_t NavigationRegions::regionOf(const NavigationGrid& grid, glm::ivec2 cell) const {
    if (!grid.isNavigable(cell.x, cell.y)) return 0;
    return labels[static_cast<std::size_t>(grid.padded(cell.x, cell.y))];
}

std::int32_t NavigationRegions::regionOfStart(const NavigationGrid& grid, glm::vec2 start) const {
    // Tested before cellOf, because converting a NaN or an infinity to an integer is undefined.
    if (!std::isfinite(start.x) || !std::isfinite(start.y)) return 0;
    glm::ivec2 cell = NavigationGrid::cellOf(start);
    if (!grid.isNavigable(cell.x, cell.y)) cell = Pathfinder::nearestNavigableCell(grid, start);
    return regionOf(grid, cell);
}

bool NavigationRegions::connects(const NavigationGrid& grid, glm::vec2 start, glm::vec2 goal) const {
    if (!std::isfinite(goal.x) || !std::isfinite(goal.y)) return false;
    const std::int32_t region = regionOf(grid, NavigationGrid::cellOf(goal));
    // Without the test against 0, a blocked goal would match a start that has no region.
    return region != 0 && region == regionOfStart(grid, start);
}
