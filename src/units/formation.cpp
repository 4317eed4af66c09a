// Formations: laying out the places of a line or a box and handing them to the units.
#include "units/formation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

Formation checkedFormation(std::int64_t value) {
    if (value < static_cast<std::int64_t>(Formation::crowd) || value > static_cast<std::int64_t>(Formation::box))
        throw std::invalid_argument("Unknown formation " + std::to_string(value));
    return static_cast<Formation>(value);
}

namespace {

struct Frame {
    glm::dvec2 centre, heading, across;
};

// The group's centre and heading, in double so that the order of the units' sum matters little.
Frame groupFrame(const std::vector<glm::vec2>& starts, glm::vec2 goal) {
    glm::dvec2 sum(0.0);
    for (glm::vec2 start : starts) sum += glm::dvec2(start);
    Frame frame;
    frame.centre = sum / static_cast<double>(std::max<std::size_t>(starts.size(), 1));
    const glm::dvec2 toGoal = glm::dvec2(goal) - frame.centre;
    const double length = std::sqrt(glm::dot(toGoal, toGoal));
    frame.heading = length > 1e-9 ? toGoal / length : glm::dvec2(1.0, 0.0);
    frame.across = glm::dvec2(-frame.heading.y, frame.heading.x);
    return frame;
}

// Units in the order given by a key, ties by their place in the list.
std::vector<std::size_t> orderedBy(std::vector<std::size_t> units, const std::vector<double>& key) {
    std::stable_sort(units.begin(), units.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
    return units;
}

// The row sizes of a formation of n units: one row for a line, rows of ceil(sqrt(n)) for a box
// (the last one shorter).
std::vector<std::size_t> rowSizes(Formation formation, std::size_t n) {
    std::size_t width = n;
    if (formation == Formation::box) {
        width = 1;
        while (width * width < n) ++width;
    }
    std::vector<std::size_t> rows;
    for (std::size_t left = n; left > 0; left -= std::min(left, width)) rows.push_back(std::min(left, width));
    return rows;
}

}  // namespace

FormationPlan planFormation(Formation formation, const std::vector<glm::vec2>& starts, glm::vec2 goal, float spacing,
                            const NavigationGrid& grid, const NavigationRegions& regions) {
    const Frame frame = groupFrame(starts, goal);
    FormationPlan plan;
    plan.heading = glm::vec2(frame.heading);
    plan.places.assign(starts.size(), goal);
    const std::size_t n = starts.size();
    std::vector<double> along(n), across(n);
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 offset = glm::dvec2(starts[i]) - frame.centre;
        along[i] = -glm::dot(offset, frame.heading);  // the foremost first
        across[i] = glm::dot(offset, frame.across);
        all[i] = i;
    }
    // Rows from the front, each filled across the heading.
    const std::vector<std::size_t> rows = rowSizes(formation, n);
    const std::vector<std::size_t> byDepth = orderedBy(all, along);
    std::vector<std::size_t> slotUnits;
    std::vector<glm::dvec2> slotPlaces;
    const double depthOfFront = (static_cast<double>(rows.size()) - 1.0) / 2.0;
    std::size_t first = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::size_t> row(byDepth.begin() + static_cast<std::ptrdiff_t>(first),
                                           byDepth.begin() + static_cast<std::ptrdiff_t>(first + rows[r]));
        const std::vector<std::size_t> inRow = orderedBy(row, across);
        for (std::size_t j = 0; j < inRow.size(); ++j) {
            const double side = (static_cast<double>(j) - (static_cast<double>(inRow.size()) - 1.0) / 2.0) * spacing;
            const double depth = (depthOfFront - static_cast<double>(r)) * spacing;
            slotUnits.push_back(inRow[j]);
            slotPlaces.push_back(glm::dvec2(goal) + side * frame.across + depth * frame.heading);
        }
        first += rows[r];
    }
    // Places whose cell is free and reachable keep their exact point; the others, in slot order,
    // take the nearest cell left.
    std::vector<std::uint8_t> taken(static_cast<std::size_t>(grid.nodeCount()), 0);
    std::vector<std::int32_t> unitRegions(n);
    for (std::size_t i = 0; i < n; ++i) unitRegions[i] = regions.regionOfStart(grid, starts[i]);
    std::vector<std::size_t> displaced;
    for (std::size_t k = 0; k < slotUnits.size(); ++k) {
        const std::size_t unit = slotUnits[k];
        const glm::vec2 place(slotPlaces[k]);
        const glm::ivec2 cell = NavigationGrid::cellOf(place);
        const bool free = std::isfinite(place.x) && std::isfinite(place.y) && unitRegions[unit] != 0 &&
                          regions.regionOf(grid, cell) == unitRegions[unit] &&
                          !taken[static_cast<std::size_t>(grid.padded(cell.x, cell.y))];
        if (!free) {
            displaced.push_back(k);
            continue;
        }
        taken[static_cast<std::size_t>(grid.padded(cell.x, cell.y))] = 1;
        plan.places[unit] = place;
    }
    for (std::size_t k : displaced) {
        const std::size_t unit = slotUnits[k];
        glm::vec2 place(slotPlaces[k]);
        // A place beyond the floats (a vast spacing) is looked for from the goal.
        if (!std::isfinite(place.x) || !std::isfinite(place.y)) place = goal;
        const std::int32_t region = unitRegions[unit];
        auto inRegion = [&](int x, int y) { return regions.regionOf(grid, {x, y}) == region; };
        glm::ivec2 cell = Pathfinder::nearestCellWhere(
            grid, place, [&](int x, int y) { return inRegion(x, y) && !taken[static_cast<std::size_t>(grid.padded(x, y))]; });
        // More units than the region has cells: they share the nearest ones.
        if (cell.x < 0) cell = Pathfinder::nearestCellWhere(grid, place, inRegion);
        if (cell.x < 0) {
            plan.places[unit] = place;  // nowhere to stand: its path is empty, and it stops
            continue;
        }
        taken[static_cast<std::size_t>(grid.padded(cell.x, cell.y))] = 1;
        plan.places[unit] = NavigationGrid::centreOf(cell);
    }
    return plan;
}
