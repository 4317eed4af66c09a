// Unit: walking a planned path. Each waypoint is the unit's target in turn; the legs are walked
// here, passing every waypoint exactly and never overshooting the last, so the unit stays on the
// legs the search checked; the last waypoint stops the unit as any target does.
#include <cmath>
#include <stdexcept>

#include "units/unit.h"
#include "units/unit_manager.h"
#include "units/unit_math.h"

void Unit::moveTo(glm::vec2 goal) {
    unit_math::requireFinite(goal, "Goal");
    auto manager = requireManager();
    beginOrder(manager->isReachable(position, goal));
    manager->planner.requestPath(shared_from_this(), goal, manager->getHeightmap()->grid());
}

void Unit::waitForPlan(std::uint64_t ticket) {
    path.clear();
    planTicket = ticket;
    target.reset();
    targetIsStatic = false;
    stopOnReachTarget = false;
    direction = glm::vec2(0.0f);
}

void Unit::clearPath() {
    path.clear();
    planTicket = 0;
    beginOrder(true);
}

void Unit::replan(UnitManager& manager) { manager.planner.requestPath(shared_from_this(), pathGoal, manager.getHeightmap()->grid()); }

void Unit::walkPath(PathResult planned, glm::vec2 goal) {
    planTicket = 0;
    const bool standing = speed == 0.0f;
    // A search that ran to its end without the goal proves it out of reach now (the navigation
    // changed since the order, and a re-plan found it sealed off).
    if (goalReport == reportNothing && !planned.reachesGoal && !planned.budgetExhausted) goalReport = reportPending;
    followPath(std::move(planned), goal);
    if (!path.empty() && standing) onTargetOrDirectionSet.broadcast();
    // Said after the unit set off (or stopped), once per order; a handler may give a new one.
    if (goalReport == reportPending && !deleted) {
        goalReport = reportDone;
        onGoalUnreachable.broadcast();
    }
}

void Unit::followPath(PathResult planned, glm::vec2 goal) {
    path = std::move(planned.waypoints);
    pathGoal = goal;
    // Only a search that ran out of budget and still got nearer is worth continuing: an
    // unreachable goal ends at the nearest place, not in an endless series of searches.
    pathIncomplete = planned.budgetExhausted && !path.empty() &&
                     glm::distance(path.back(), goal) + 1e-3f < glm::distance(position, goal);
    if (path.empty()) {
        target.reset();
        targetIsStatic = false;
        stopOnReachTarget = false;
        direction = glm::vec2(0.0f);
        speed = 0.0f;
        broadcastStopped();
        return;
    }
    aimAtNextWaypoint();
}

void Unit::aimAtNextWaypoint() {
    target = std::make_shared<StaticTarget>(path.front());
    staticTargetPosition = path.front();
    targetIsStatic = true;
    stopOnReachTarget = path.size() == 1;
    aimAt(path.front());
}

bool Unit::pathStepAllowed(glm::vec2 next, const TerrainGrid& terrain) const {
    return terrain.getIsNavigable(next) || !terrain.getIsNavigable(position);
}

void Unit::arriveAt(glm::vec2 point, const TerrainGrid& terrain) {
    replannedAfterBlock = false;
    position = point;
    terrainHeight = terrain.getHeight(point);
    setWorldPositions();
}

void Unit::walkPathLegs(int ms, float stepSpeed, UnitManager& manager) {
    const TerrainGrid& terrain = manager.heightmap->grid();
    float remaining = stepSpeed * (static_cast<float>(ms) / 1000.0f);
    while (remaining > 0.0f && !path.empty()) {
        const glm::vec2 waypoint = path.front();
        const float distance = glm::distance(position, waypoint);
        const bool passes = distance <= remaining;
        const glm::vec2 next = passes ? waypoint : position + (waypoint - position) * (remaining / distance);
        if (!pathStepAllowed(next, terrain)) {
            if (!replanAfterBlockedStep(manager)) {
                speed = 0.0f;
                broadcastStopped();
            }
            return;
        }
        arriveAt(next, terrain);
        if (!passes) return;
        remaining -= distance;
        // The unit waits on the last waypoint for the target handling of the next step, which
        // stops it there as it stops at any target.
        if (path.size() == 1) return;
        path.erase(path.begin());
        aimAtNextWaypoint();
    }
}

bool Unit::replanAfterBlockedStep(UnitManager& manager) {
    // A second blocked step right after a re-plan means no walkable path from here: stop
    // rather than search again at every step.
    if (path.empty() || replannedAfterBlock) {
        path.clear();
        return false;
    }
    // Set first: a plan delivered at once may already walk into the next blocked step.
    replannedAfterBlock = true;
    replan(manager);
    return true;
}

bool Unit::continueIncompletePath(UnitManager& manager) {
    if (path.empty() || !pathIncomplete) return false;
    replan(manager);
    return true;
}
