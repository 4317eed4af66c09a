// PathPlanner: the unit manager's queue of path requests, planned within a budget of nodes per
// simulation step, so that no step pays for every search at once.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "units/navigation_regions.h"
#include "units/pathfinding.h"

class Heightmap;
class StateHasher;
class StateLinks;
class StateReader;
class StateWriter;
class UnitStateOrder;
class TerrainGrid;
class Unit;

// Requests are planned in the order they came, one search at a time. A request that the step's
// budget cannot finish goes on in the next step, where it left off; its units stand and wait
// meanwhile. A unit given another order (a new path, a target, a direction, a stop) no longer
// waits, and a plan that arrives for it is dropped.
class PathPlanner {
public:
    static constexpr int defaultStepBudget = 1 << 15;

    // The terrain's navigation in the layout searches read, rebuilt only when the flags changed.
    const NavigationGrid& gridOf(const TerrainGrid& terrain);
    // Its connected regions, rebuilt with the grid (a cache of the navigation: never saved).
    const NavigationRegions& regionsOf(const TerrainGrid& terrain);

    // Starts a new step's budget.
    void beginStep() { nodesLeft = stepBudget; }
    // > 0. The new budget holds from now on, in the current step too, less what it spent.
    void setStepBudget(int nodes);
    int getStepBudget() const { return stepBudget; }
    // Queues one unit's path to the goal, or the group's (one shared search), and plans at once
    // what the step's budget still allows.
    void requestPath(const std::shared_ptr<Unit>& unit, glm::vec2 goal, const TerrainGrid& terrain);
    void requestGroup(const std::vector<std::shared_ptr<Unit>>& units, glm::vec2 goal, const TerrainGrid& terrain);
    // A formation's: one shared search from the goal, each unit to its own place (one per unit).
    void requestFormation(const std::vector<std::shared_ptr<Unit>>& units, glm::vec2 goal, std::vector<glm::vec2> places,
                          const TerrainGrid& terrain);
    // Goes on with the queue while the step's budget lasts; hands finished plans to their units.
    void work(const TerrainGrid& terrain);

    bool isIdle() const { return requests.empty(); }

    // The budgets, the ticket count and the queue: each request's waiting units (by
    // their place in `order`, -1 for one gone), starts, goal, ticket, kind, and whether its search began.
    // The partial search itself is left out: it follows from those and the terrain.
    void hashState(StateHasher& hasher, const UnitStateOrder& order) const;

    // The queue, the budgets and the ticket count, for a snapshot, with the search under way (a
    // copy of the pathfinder) when the first request's search has begun.
    struct Saved;
    std::shared_ptr<const Saved> save() const;
    void restore(const Saved& saved);
    // A saved queue as bytes, each waiting unit by its number; `navigationRevision` is the
    // terrain's when it was saved, which tells whether the search under way goes on.
    static void writeSaved(const Saved& saved, StateWriter& out, StateLinks& links, std::uint64_t navigationRevision);
    // Read back, its units linked and the search under way done again up to where it was, on
    // the navigation of the terrain as read, once every component has read its state.
    static std::shared_ptr<const Saved> readSaved(StateReader& in, StateLinks& links, const std::shared_ptr<Heightmap>& terrain);

    // Searches run here (the manager's findPath runs on its own Pathfinder, so that a script's
    // query never disturbs a search in progress).
    Pathfinder pathfinder;
    std::int64_t nodesExpanded = 0;

private:
    // Nodes all searches of one step may expand together.
    int stepBudget = defaultStepBudget;
    struct Request {
        std::vector<std::weak_ptr<Unit>> units;
        std::vector<glm::vec2> starts;
        glm::vec2 goal;
        std::uint64_t ticket;
        bool group;
        // The navigation revision the search began on; 0 before it began.
        std::uint64_t revision = 0;
        // A formation's places, one per unit (a group only); empty for the others.
        std::vector<glm::vec2> places = {};
    };
    void enqueue(const std::vector<std::shared_ptr<Unit>>& units, glm::vec2 goal, bool group, std::vector<glm::vec2> places = {});
    // Drops the units that wait for something else now; false when none is left.
    static bool keepWaitingUnits(Request& request);
    void begin(Request& request, const NavigationGrid& grid, std::uint64_t revision);
    // The unit i of the request if it still waits for the request's plan.
    static std::shared_ptr<Unit> waitingUnit(const Request& request, std::size_t i);
    // Hand a finished plan to the units that still wait for it.
    void deliver(Request request, PathResult path);
    void deliver(Request request, Pathfinder::GroupPlan plan);

    std::deque<Request> requests;
    int nodesLeft = defaultStepBudget;
    std::uint64_t lastTicket = 0;
    bool working = false;

    std::unique_ptr<NavigationGrid> grid;
    std::uint64_t gridRevision = 0;
    // Built from `grid` on demand; dropped whenever the grid is.
    std::unique_ptr<NavigationRegions> regions;

public:
    struct Saved {
        std::deque<Request> requests;
        int stepBudget, nodesLeft, nodeBudget;
        std::uint64_t lastTicket, gridRevision;
        std::int64_t nodesExpanded;
        std::optional<Pathfinder> search;
    };
};
