// NavigationRegions: the connected regions of the navigation grid, which tell at once whether a
// unit can walk from one place to another.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "units/pathfinding.h"

// Regions under the pathfinder's own moves (eight neighbours, a diagonal only when both cells
// beside it are navigable), read from the grid's masks of moves, so that two cells share a
// region exactly when a search from one finds the other. Built once per change of the
// navigation, in one pass over the cells.
class NavigationRegions {
public:
    explicit NavigationRegions(const NavigationGrid& grid);

    // The region of a cell: from 1; 0 for a blocked cell or one outside the grid.
    std::int32_t regionOf(const NavigationGrid& grid, glm::ivec2 cell) const;
    // The region a unit standing at a point walks in: its cell's, or for a point on a blocked
    // cell (or outside the grid) that of the navigable cell nearest to it, which a path walks
    // to first. 0 when the grid has no navigable cell or the point is not finite.
    std::int32_t regionOfStart(const NavigationGrid& grid, glm::vec2 start) const;
    // Whether a path from start gets to the goal itself: the goal's cell is navigable and in
    // the start's region. The answer of a search without a node budget, without searching.
    bool connects(const NavigationGrid& grid, glm::vec2 start, glm::vec2 goal) const;
    std::int32_t regionCount() const { return count; }

private:
    // By padded node (NavigationGrid::padded).
    std::vector<std::int32_t> labels;
    std::int32_t count = 0;
};
