// What the units' side of the simulation feeds into the window's state hash (Window::stateHash).
#include <algorithm>

#include "base/state_hasher.h"
#include "units/path_planner.h"
#include "units/unit.h"
#include "units/unit_manager.h"
#include "units/unit_selector.h"

namespace {

void hashVec2(StateHasher& hasher, glm::vec2 v) {
    hasher.addFloat(v.x);
    hasher.addFloat(v.y);
}

bool sameOwner(const std::weak_ptr<const ManagerBase>& a, const std::weak_ptr<ManagerBase>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// The live units before each slot of a list with holes; nothing for a list without.
std::vector<std::size_t> ranks(const UnitVector& list, bool hasHoles) {
    std::vector<std::size_t> before;
    if (!hasHoles) return before;
    before.reserve(list.size());
    std::size_t live = 0;
    for (const auto& unit : list) {
        before.push_back(live);
        if (unit) ++live;
    }
    return before;
}

// What an asset is made of, from its files and timings: the same in every process, unlike its
// address.
std::uint64_t assetDigest(const UnitAsset& asset) {
    StateHasher hasher;
    hasher.addSize(asset.assetPaths.size());
    for (const std::string& path : asset.assetPaths) hasher.addString(path);
    return hasher.digest();
}

std::uint64_t animationDigest(const AnimatedUnitAsset* asset) {
    StateHasher hasher;
    hasher.addBool(asset != nullptr);
    if (!asset) return hasher.digest();
    hasher.addSize(asset->animDurations.size());
    for (float d : asset->animDurations) hasher.addFloat(d);
    hasher.addSize(asset->replayDelays.size());
    for (auto d : asset->replayDelays) hasher.addI64(d);
    return hasher.digest();
}

}  // namespace

UnitStateOrder::UnitStateOrder(const UnitManager& manager)
    : manager(manager),
      owner(manager.weak_from_this()),
      registeredRanks(ranks(manager.elements, manager.elementsHaveHoles)),
      pendingRanks(ranks(manager.pendingElements, manager.pendingHasHoles)) {
    for (const auto& unit : manager.elements)
        if (unit) ++liveRegistered;
}

std::int64_t UnitStateOrder::indexOf(const Unit& unit) const {
    if (unit.isDeleted() || !sameOwner(owner, unit.manager)) return -1;
    const bool pending = unit.pendingInsertion;
    const UnitVector& list = pending ? manager.pendingElements : manager.elements;
    const std::size_t slot = unit.indexInManager;
    if (slot >= list.size() || list[slot].get() != &unit) return -1;
    const std::vector<std::size_t>& before = pending ? pendingRanks : registeredRanks;
    const std::size_t place = before.empty() ? slot : before[slot];
    return static_cast<std::int64_t>(pending ? liveRegistered + place : place);
}

// Field by field, what is hashed: deleted; speed, direction, position, terrainHeight,
// targetAcceptanceRadius, stopOnReachTarget, animPaused, targetIsStatic, type, lineOfSight; the
// target (none, a point: staticTargetPosition, or a unit: its place in the order, or its position
// and validity when it is no longer one of the manager's live units); the animation clock
// (currentAnimFrame, msInCurrentFrame, animSpeedFactor, the current layer, whether a callback
// waits for the end of a cycle); the path (its waypoints, pathGoal, planTicket, pathIncomplete,
// replannedAfterBlock); sizeFactor and canBeSelected, which scripts set and picks read.
// The asset goes in from the manager's loop, which digests each distinct asset once.
// Left out: lastCameraAngle, _orientation, currentAnimationOrientation, currentSprite and the
// quad, normal and screen-corner caches, which every drawn frame rewrites from the camera (a
// windowless run draws none, and the hash must not depend on how often frames are drawn); the
// gauge and text fields, which only the display reads; the delegates and callbacks themselves,
// which are script code.
void Unit::hashState(StateHasher& hasher, std::int64_t targetUnitIndex) const {
    hasher.addBool(deleted);
    hasher.addFloat(speed);
    hashVec2(hasher, direction);
    hashVec2(hasher, position);
    hasher.addFloat(terrainHeight);
    hasher.addFloat(targetAcceptanceRadius);
    hasher.addU32(std::uint32_t{stopOnReachTarget} | std::uint32_t{animPaused} << 1 | std::uint32_t{targetIsStatic} << 2 |
                  std::uint32_t{animationCallback != nullptr} << 3 | std::uint32_t{canBeSelected} << 4 |
                  std::uint32_t{pathIncomplete} << 5 | std::uint32_t{replannedAfterBlock} << 6);
    hasher.addI32(type);
    hasher.addFloat(lineOfSight);
    if (!target) {
        hasher.addI32(0);
    } else if (targetIsStatic) {
        hasher.addI32(1);
        hashVec2(hasher, staticTargetPosition);
    } else if (targetUnitIndex >= 0) {
        hasher.addI32(2);
        hasher.addI64(targetUnitIndex);
    } else {
        const Unit& followed = static_cast<const Unit&>(*target);
        hasher.addI32(3);
        hasher.addBool(followed.deleted);
        hashVec2(hasher, followed.position);
    }
    hasher.addI32(currentAnimFrame);
    hasher.addI32(msInCurrentFrame);
    hasher.addFloat(animSpeedFactor);
    hasher.addFloat(cornerLayers[0]);
    hasher.addFloat(sizeFactor);
    hasher.addSize(path.size());
    for (glm::vec2 point : path) hashVec2(hasher, point);
    hashVec2(hasher, pathGoal);
    hasher.addU64(planTicket);
}

void PathPlanner::hashState(StateHasher& hasher, const UnitStateOrder& order) const {
    hasher.addI32(stepBudget);
    hasher.addI32(nodesLeft);
    hasher.addI32(pathfinder.nodeBudget);
    hasher.addI64(nodesExpanded);
    hasher.addU64(lastTicket);
    hasher.addSize(requests.size());
    for (const Request& request : requests) {
        hasher.addSize(request.units.size());
        for (const auto& weak : request.units) {
            const std::shared_ptr<Unit> unit = weak.lock();
            hasher.addI64(unit ? order.indexOf(*unit) : -1);
        }
        hasher.addSize(request.starts.size());
        for (glm::vec2 start : request.starts) hashVec2(hasher, start);
        hashVec2(hasher, request.goal);
        hasher.addU64(request.ticket);
        hasher.addBool(request.group);
        hasher.addBool(request.revision != 0);
    }
}

void UnitManager::hashState(StateHasher& hasher) const {
    hasher.addString("units");
    hasher.addFloat(baseUnitSizeFactor);
    hasher.addBool(unitsCanWrapAroundWorld);
    hasher.addI32(pathfinder.nodeBudget);
    hasher.addI64(pathNodesExpanded);
    // By type: the table is unordered.
    std::vector<int> types;
    types.reserve(visibilityTable.size());
    for (const auto& entry : visibilityTable) types.push_back(entry.first);
    std::sort(types.begin(), types.end());
    hasher.addSize(types.size());
    for (int type : types) {
        const VisibilityEntry& entry = visibilityTable.at(type);
        hasher.addI32(type);
        hasher.addSize(entry.visibleTypes.size());
        for (int seen : entry.visibleTypes) hasher.addI32(seen);
        hasher.addFloat(entry.defaultLineOfSight);
        hasher.addFloat(entry.maxLineOfSight);
    }
    const UnitStateOrder order(*this);
    planner.hashState(hasher, order);
    hasher.addSize(liveCount());
    const UnitAsset* lastAsset = nullptr;
    std::uint64_t lastAssetDigest = 0;
    const AnimatedUnitAsset* lastAnimation = nullptr;
    std::uint64_t lastAnimationDigest = animationDigest(nullptr);
    forEachInOrder([&](const Unit& unit) {
        if (unit.asset.get() != lastAsset) {
            lastAsset = unit.asset.get();
            lastAssetDigest = lastAsset ? assetDigest(*lastAsset) : 0;
        }
        if (unit.animatedAsset.get() != lastAnimation) {
            lastAnimation = unit.animatedAsset.get();
            lastAnimationDigest = animationDigest(lastAnimation);
        }
        hasher.addU64(lastAssetDigest);
        hasher.addU64(lastAnimationDigest);
        const bool followsUnit = unit.target && !unit.targetIsStatic;
        unit.hashState(hasher, followsUnit ? order.indexOf(static_cast<const Unit&>(*unit.target)) : -1);
    });
}

void UnitSelector::hashState(StateHasher& hasher) const {
    hasher.addString("selector");
    hasher.addSize(selection.size());
    if (!unitManager) return;
    const UnitStateOrder order(*unitManager);
    for (const auto& weak : selection) {
        const std::shared_ptr<Unit> unit = weak.lock();
        hasher.addI64(unit ? order.indexOf(*unit) : -1);
    }
}
