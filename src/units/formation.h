// Formations: the places a group sent to one goal takes there, laid out relative to the group's
// heading, and which unit takes which place.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "units/navigation_regions.h"
#include "units/pathfinding.h"

// How a group arranges itself: a loose crowd around the goal (the group's shared search), a line
// side by side across the heading, or a box of rows as wide as they are deep.
enum class Formation : std::int32_t { crowd = 0, line = 1, box = 2 };

// std::invalid_argument "Unknown formation N" for a value that names none.
Formation checkedFormation(std::int64_t value);

struct FormationPlan {
    // From the group's centre toward the goal, of length 1 ((1, 0) when the centre is on it):
    // what the places are laid out across and along, and where the units face on arrival.
    glm::vec2 heading{1.0f, 0.0f};
    // Each unit's place, in the order of the starts.
    std::vector<glm::vec2> places;
};

// The places of a line or a box of `starts.size()` units centred on the goal, `spacing` apart.
// Units take places in the order they stand across the heading (and, in a box, along it, the
// foremost in the front row), so that their ways to the goal do not cross. A place whose cell is
// blocked, already taken by another place, or not reachable from its unit goes to the free cell
// nearest to it that the unit can reach (its centre).
FormationPlan planFormation(Formation formation, const std::vector<glm::vec2>& starts, glm::vec2 goal, float spacing,
                            const NavigationGrid& grid, const NavigationRegions& regions);
