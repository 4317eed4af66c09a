// Snapshots of the units' side of the simulation (see Window::saveState): the units' fields, the
// manager's settings and lists, the path planner's queue and the selection.
#include <unordered_set>

#include "units/path_planner.h"
#include "units/unit.h"
#include "units/unit_manager.h"
#include "units/unit_selector.h"
#include "units/unit_snapshot.h"

Unit::Saved Unit::save() const {
    Saved s;
    s.unit = std::const_pointer_cast<Unit>(shared_from_this());
    s.script = scriptHandle.share();
    s.pendingInsertion = pendingInsertion;
    s.indexInManager = indexInManager;
    s.requestedIndex = requestedIndex;
    s.speed = speed, s.terrainHeight = terrainHeight, s.targetAcceptanceRadius = targetAcceptanceRadius;
    s.lineOfSight = lineOfSight, s.animSpeedFactor = animSpeedFactor, s.lastCameraAngle = lastCameraAngle;
    s.orientation = _orientation, s.layer = cornerLayers[0], s.sizeFactor = sizeFactor;
    s.displayablePercentageValue = displayablePercentageValue;
    s.direction = direction, s.position = position, s.staticTargetPosition = staticTargetPosition, s.pathGoal = pathGoal;
    s.type = type, s.currentAnimFrame = currentAnimFrame, s.msInCurrentFrame = msInCurrentFrame;
    s.currentAnimationOrientation = currentAnimationOrientation, s.currentSprite = currentSprite;
    s.stopOnReachTarget = stopOnReachTarget, s.animPaused = animPaused, s.targetIsStatic = targetIsStatic;
    s.canBeSelected = canBeSelected, s.shouldDisplayGauge = shouldDisplayGauge, s.pathIncomplete = pathIncomplete;
    s.replannedAfterBlock = replannedAfterBlock;
    s.planTicket = planTicket;
    s.formationTicket = formationTicket, s.formationHeading = formationHeading, s.goalReport = goalReport;
    s.id = unitId;
    s.displayableValueColor = displayableValueColor;
    s.displayableText = displayableText;
    s.target = target, s.animatedAsset = animatedAsset, s.asset = asset;
    s.path = path;
    s.animationCallback = animationCallback;
    const Delegate* delegates[Saved::delegateCount] = {&onTargetOrDirectionSet, &onStoppedMoving, &onTeleported, &onGoalUnreachable};
    for (int i = 0; i < Saved::delegateCount; ++i) {
        s.bindings[i] = delegates[i]->callbacks;
        s.bindingAllowed[i] = delegates[i]->bindingAllowed;
    }
    return s;
}

void Unit::restore(const Saved& s) {
    deleted = false;
    adopted = true;
    scriptHandle = s.script.share();
    pendingInsertion = s.pendingInsertion;
    indexInManager = s.indexInManager;
    requestedIndex = s.requestedIndex;
    speed = s.speed, terrainHeight = s.terrainHeight, targetAcceptanceRadius = s.targetAcceptanceRadius;
    lineOfSight = s.lineOfSight, animSpeedFactor = s.animSpeedFactor, lastCameraAngle = s.lastCameraAngle;
    _orientation = s.orientation, sizeFactor = s.sizeFactor;
    std::fill(std::begin(cornerLayers), std::end(cornerLayers), s.layer);
    displayablePercentageValue = s.displayablePercentageValue;
    direction = s.direction, position = s.position, staticTargetPosition = s.staticTargetPosition, pathGoal = s.pathGoal;
    type = s.type, currentAnimFrame = s.currentAnimFrame, msInCurrentFrame = s.msInCurrentFrame;
    currentAnimationOrientation = s.currentAnimationOrientation;
    stopOnReachTarget = s.stopOnReachTarget, animPaused = s.animPaused, targetIsStatic = s.targetIsStatic;
    canBeSelected = s.canBeSelected, shouldDisplayGauge = s.shouldDisplayGauge, pathIncomplete = s.pathIncomplete;
    replannedAfterBlock = s.replannedAfterBlock;
    planTicket = s.planTicket;
    formationTicket = s.formationTicket, formationHeading = s.formationHeading, goalReport = s.goalReport;
    formationPace = 0.0f;
    unitId = s.id;
    displayableValueColor = s.displayableValueColor;
    displayableText = s.displayableText;
    target = s.target, animatedAsset = s.animatedAsset, asset = s.asset;
    path = s.path;
    animationCallback = s.animationCallback;
    Delegate* delegates[Saved::delegateCount] = {&onTargetOrDirectionSet, &onStoppedMoving, &onTeleported, &onGoalUnreachable};
    for (int i = 0; i < Saved::delegateCount; ++i) {
        delegates[i]->callbacks = s.bindings[i];
        delegates[i]->bindingAllowed = s.bindingAllowed[i];
    }
    // The caches a frame keeps: the quad of the restored sprite, the corners at the restored
    // place, the normal read again.
    setWorldPositions();
    normalCellIndex = -1;
    currentSprite = s.currentSprite;
    if (holdsSprite(currentSprite)) computeQuad(currentSprite);
    else quadLayer = -1;
}

void Unit::restoreUnlisted(const Saved& s, bool isDeleted) {
    restore(s);
    deleted = isDeleted;
}

std::shared_ptr<const PathPlanner::Saved> PathPlanner::save() const {
    auto s = std::make_shared<Saved>();
    s->requests = requests;
    s->stepBudget = stepBudget, s->nodesLeft = nodesLeft, s->nodeBudget = pathfinder.nodeBudget;
    s->lastTicket = lastTicket, s->gridRevision = gridRevision, s->nodesExpanded = nodesExpanded;
    // Its work arrays are scratch between searches: only a search under way is worth a copy.
    if (!requests.empty() && requests.front().revision != 0) s->search = pathfinder;
    return s;
}

void PathPlanner::restore(const Saved& s) {
    requests = s.requests;
    stepBudget = s.stepBudget, nodesLeft = s.nodesLeft, lastTicket = s.lastTicket, nodesExpanded = s.nodesExpanded;
    if (s.search) pathfinder = *s.search;
    pathfinder.nodeBudget = s.nodeBudget;
    // The grid is that of the saved revision, or it is built again from the restored terrain,
    // whose revision is the saved one again.
    if (gridRevision != s.gridRevision) grid.reset();
    gridRevision = s.gridRevision;
}


std::shared_ptr<ComponentState> UnitManager::saveState() const {
    auto s = std::make_shared<UnitsState>();
    s->units.reserve(liveCount());
    forEachInOrder([&s](const Unit& unit) { s->units.push_back(unit.save()); });
    for (const auto& [type, entry] : visibilityTable) s->visibility.push_back({type, entry.visibleTypes, entry.defaultLineOfSight});
    s->observersOfType = observersOfType;
    s->heightmap = heightmap;
    s->baseUnitSizeFactor = baseUnitSizeFactor;
    s->unitsCanWrapAroundWorld = unitsCanWrapAroundWorld;
    s->pathNodeBudget = pathfinder.nodeBudget;
    s->pathNodesExpanded = pathNodesExpanded;
    s->nextUnitId = nextUnitId;
    s->planner = planner.save();
    s->lastFormation = lastFormation;
    s->gridUnits = gridUnits;
    s->navigationRevision = heightmap->grid().getNavigationRevision();
    return s;
}

void UnitManager::restoreState(const ComponentState* state) {
    const auto& s = static_cast<const UnitsState&>(*state);
    std::unordered_set<const Unit*> kept;
    kept.reserve(s.units.size());
    for (const Unit::Saved& saved : s.units) kept.insert(saved.unit.get());
    UnitVector made;
    forEachInOrder([&](const Unit& unit) {
        if (!kept.count(&unit)) made.push_back(std::const_pointer_cast<Unit>(unit.shared_from_this()));
    });
    // The lists as they were, holes left out: a saved index is the unit's place among the live
    // units of its list.
    UnitVector registered, pending;
    for (const Unit::Saved& saved : s.units) {
        UnitVector& list = saved.pendingInsertion ? pending : registered;
        saved.unit->restore(saved);
        saved.unit->indexInManager = list.size();
        list.push_back(saved.unit);
    }
    registered.swap(elements);
    pending.swap(pendingElements);
    elementsHaveHoles = pendingHasHoles = false;

    visibilityTable.clear();
    for (const SavedVisibility& entry : s.visibility) {
        VisibilityEntry& restored = visibilityTable[entry.type];
        restored.visibleTypes = entry.visibleTypes;
        restored.defaultLineOfSight = entry.defaultLineOfSight;
    }
    observersOfType = s.observersOfType;
    heightmap = s.heightmap;
    baseUnitSizeFactor = s.baseUnitSizeFactor;
    unitsCanWrapAroundWorld = s.unitsCanWrapAroundWorld;
    pathfinder.nodeBudget = s.pathNodeBudget;
    pathNodesExpanded = s.pathNodesExpanded;
    nextUnitId = s.nextUnitId;
    // Units deleted since live again and those made since go: the index is built again.
    idIndex.clear();
    idIndexBuilt = false;
    planner.restore(*s.planner);
    lastFormation = s.lastFormation;
    rebuildMarches();
    // The grids from the units they held at the snapshot, where those stand now.
    rebuildVisibility(s.gridUnits);
    // Deleting runs script code (finalisers): last, once the manager is whole again. Their slots
    // are gone from the lists, so their deletion leaves the lists alone.
    for (const auto& unit : made) unit->deleteElement();
}

std::shared_ptr<ComponentState> UnitSelector::saveState() const {
    auto s = std::make_shared<SelectionState>();
    s->selection = selection;
    return s;
}

void UnitSelector::restoreState(const ComponentState* state) { selection = static_cast<const SelectionState&>(*state).selection; }
