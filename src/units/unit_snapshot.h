// What a snapshot keeps of a unit manager and a selector (unit_snapshot.cpp), and what their
// states as bytes read and write (unit_state_bytes.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/component.h"
#include "terrain/heightmap.h"
#include "units/path_planner.h"
#include "units/unit.h"

struct SavedVisibility {
    int type;
    std::vector<int> visibleTypes;
    float defaultLineOfSight;
};

struct UnitsState : ComponentState {
    std::vector<Unit::Saved> units;
    std::vector<SavedVisibility> visibility;
    std::unordered_map<int, std::vector<int>> observersOfType;
    std::shared_ptr<Heightmap> heightmap;
    float baseUnitSizeFactor;
    bool unitsCanWrapAroundWorld;
    int pathNodeBudget;
    std::int64_t pathNodesExpanded;
    std::int64_t nextUnitId;
    std::shared_ptr<const PathPlanner::Saved> planner;
    std::uint64_t lastFormation = 0;
    std::shared_ptr<UnitVector> gridUnits;
    // The terrain's navigation revision when it was taken: which search of the planner's goes
    // on where it left off (one begun on this revision) and which starts again.
    std::uint64_t navigationRevision = 0;
};

struct SelectionState : ComponentState {
    std::vector<std::weak_ptr<Unit>> selection;
};

