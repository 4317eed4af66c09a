// PathPlanner: path requests planned in order, within a node budget per simulation step.
#include "units/path_planner.h"

#include <algorithm>

#include "terrain/terrain_grid.h"
#include "units/unit.h"

const NavigationGrid& PathPlanner::gridOf(const TerrainGrid& terrain) {
    if (!grid || gridRevision != terrain.getNavigationRevision()) {
        grid = std::make_unique<NavigationGrid>(terrain.getNbCells(), terrain.getNavigation());
        gridRevision = terrain.getNavigationRevision();
        regions.reset();
    }
    return *grid;
}

const NavigationRegions& PathPlanner::regionsOf(const TerrainGrid& terrain) {
    const NavigationGrid& navigation = gridOf(terrain);
    if (!regions) regions = std::make_unique<NavigationRegions>(navigation);
    return *regions;
}

void PathPlanner::setStepBudget(int nodes) {
    // The current step keeps what it spent: it goes on as if the new budget had been its own.
    nodesLeft = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(nodesLeft) + nodes - stepBudget, 0, nodes));
    stepBudget = nodes;
}

void PathPlanner::requestPath(const std::shared_ptr<Unit>& unit, glm::vec2 goal, const TerrainGrid& terrain) {
    enqueue({unit}, goal, false);
    work(terrain);
}

void PathPlanner::requestGroup(const std::vector<std::shared_ptr<Unit>>& units, glm::vec2 goal, const TerrainGrid& terrain) {
    enqueue(units, goal, true);
    work(terrain);
}

void PathPlanner::requestFormation(const std::vector<std::shared_ptr<Unit>>& units, glm::vec2 goal, std::vector<glm::vec2> places,
                                   const TerrainGrid& terrain) {
    enqueue(units, goal, true, std::move(places));
    work(terrain);
}

void PathPlanner::enqueue(const std::vector<std::shared_ptr<Unit>>& units, glm::vec2 goal, bool group, std::vector<glm::vec2> places) {
    Request request{{}, {}, goal, ++lastTicket, group, 0, std::move(places)};
    for (const auto& unit : units) {
        request.units.push_back(unit);
        request.starts.push_back(unit->getPosition());
        unit->waitForPlan(request.ticket);
    }
    requests.push_back(std::move(request));
}

bool PathPlanner::keepWaitingUnits(Request& request) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < request.units.size(); ++i) {
        if (!waitingUnit(request, i)) continue;
        request.units[kept] = request.units[i];
        request.starts[kept] = request.starts[i];
        if (!request.places.empty()) request.places[kept] = request.places[i];
        ++kept;
    }
    request.units.resize(kept);
    request.starts.resize(kept);
    if (!request.places.empty()) request.places.resize(kept);
    return kept > 0;
}

void PathPlanner::begin(Request& request, const NavigationGrid& navigation, std::uint64_t revision) {
    request.revision = revision;
    if (request.group) {
        pathfinder.beginGroup(navigation, request.starts, request.goal, request.places);
    } else {
        pathfinder.beginPath(navigation, request.starts.front(), request.goal);
    }
}

void PathPlanner::work(const TerrainGrid& terrain) {
    // Plans handed to units run their scripts, which may ask for more: those requests wait in
    // the queue for this loop rather than starting a loop of their own.
    if (working) return;
    working = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{working};
    while (!requests.empty() && nodesLeft > 0) {
        const NavigationGrid& navigation = gridOf(terrain);
        Request& request = requests.front();
        // Not begun yet, or the navigation changed under the search: (re)start it from the
        // units' places, which they kept while waiting.
        if (request.revision != gridRevision) {
            if (!keepWaitingUnits(request)) {
                requests.pop_front();
                continue;
            }
            begin(request, navigation, gridRevision);
        }
        const int before = pathfinder.expandedNodes();
        const bool over = pathfinder.advance(navigation, nodesLeft);
        const int spent = pathfinder.expandedNodes() - before;
        nodesLeft -= spent;
        nodesExpanded += spent;
        if (!over) break;
        Request finished = std::move(requests.front());
        requests.pop_front();
        // Taken before any unit's script runs: a script may change the navigation, and the grid
        // with it.
        if (finished.group) {
            deliver(std::move(finished), pathfinder.takeGroup(navigation));
        } else {
            deliver(std::move(finished), pathfinder.takePath(navigation));
        }
    }
}

std::shared_ptr<Unit> PathPlanner::waitingUnit(const Request& request, std::size_t i) {
    auto unit = request.units[i].lock();
    return unit && !unit->isDeleted() && unit->awaitedPlan() == request.ticket ? unit : nullptr;
}

void PathPlanner::deliver(Request request, PathResult path) {
    if (auto unit = waitingUnit(request, 0)) unit->walkPath(std::move(path), request.goal);
}

void PathPlanner::deliver(Request request, Pathfinder::GroupPlan plan) {
    // Units the shared search did not reach search alone, after the requests already waiting.
    // A formation's go to their places.
    for (std::size_t i : plan.plannedAlone)
        requests.push_back({{request.units[i]}, {request.starts[i]}, request.places.empty() ? request.goal : request.places[i],
                            request.ticket, false});
    std::vector<bool> alone(request.units.size(), false);
    for (std::size_t i : plan.plannedAlone) alone[i] = true;
    for (std::size_t i = 0; i < request.units.size(); ++i) {
        if (alone[i]) continue;
        // Checked unit by unit: the scripts of one may give the next another order.
        auto unit = waitingUnit(request, i);
        if (!unit) continue;
        const glm::vec2 arrival = plan.paths[i].waypoints.empty() ? request.goal : plan.paths[i].waypoints.back();
        unit->walkPath(std::move(plan.paths[i]), arrival);
    }
}
