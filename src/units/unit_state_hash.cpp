// What the units' side of the simulation feeds into the window's state hash (Window::stateHash).
#include <algorithm>

#include "base/state_hasher.h"
#include "units/path_planner.h"
#include "units/unit.h"
#include "units/unit_manager.h"
#include "units/unit_selector.h"

namespace {

// Farther ahead than the step's walk: a unit's hash is shorter work over more of its lines.
constexpr std::size_t hashPrefetchedAhead = 32;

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
std::uint64_t assetsDigest(const UnitAsset* asset, const AnimatedUnitAsset* animated) {
    StateHasher hasher;
    hasher.addBool(asset != nullptr);
    if (asset) {
        hasher.addSize(asset->assetPaths.size());
        for (const std::string& path : asset->assetPaths) hasher.addString(path);
    }
    hasher.addBool(animated != nullptr);
    if (animated) {
        hasher.addSize(animated->animDurations.size());
        for (float d : animated->animDurations) hasher.addFloat(d);
        hasher.addSize(animated->replayDelays.size());
        for (std::int32_t d : animated->replayDelays) hasher.addI32(d);
    }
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

// Field by field, what is hashed: its id; the digest of its asset (given by the manager); deleted;
// speed, direction, position, terrainHeight, targetAcceptanceRadius, stopOnReachTarget,
// animPaused, targetIsStatic, type, lineOfSight; the target (none, a point: staticTargetPosition,
// or a unit: its place in the order, or its position and deleted flag when it is no longer one of
// the manager's live units); the animation clock (currentAnimFrame, msInCurrentFrame,
// animSpeedFactor, the current layer, whether a callback waits for the end of a cycle); the path
// (its waypoints, pathGoal, planTicket, pathIncomplete, replannedAfterBlock); sizeFactor and
// canBeSelected, which scripts set and picks read; for a unit in a formation or told its goal
// is out of reach, formationTicket, formationHeading and goalReport (formationPace is set anew
// from the members at the start of every step).
// Left out: lastCameraAngle, _orientation, currentAnimationOrientation, currentSprite and the
// quad, normal and screen-corner caches, which every drawn frame rewrites from the camera (a
// windowless run draws none, and the hash must not depend on how often frames are drawn); the
// gauge and text fields, which only the display reads; the delegates and callbacks themselves,
// which are script code.
void Unit::hashState(StateHasher& hasher, std::uint64_t assetDigest, std::int64_t targetUnitIndex) const {
    auto bits = StateHasher::bitsOf;
    auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    auto high = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); };
    std::uint32_t targetKind = 0, targetA = 0, targetB = 0, targetC = 0;
    if (target && targetIsStatic) {
        targetKind = 1, targetA = bits(staticTargetPosition.x), targetB = bits(staticTargetPosition.y);
    } else if (target && targetUnitIndex >= 0) {
        const auto index = static_cast<std::uint64_t>(targetUnitIndex);
        targetKind = 2, targetA = low(index), targetB = high(index);
    } else if (target) {
        const Unit& followed = static_cast<const Unit&>(*target);
        targetKind = 3, targetA = bits(followed.position.x), targetB = bits(followed.position.y);
        targetC = followed.deleted ? 1u : 0u;
    }
    // The flags, the kind of target and whether a followed unit is deleted share one value.
    const std::uint32_t flags = targetKind << 8 | targetC << 10 | std::uint32_t{deleted} | std::uint32_t{stopOnReachTarget} << 1 |
                                std::uint32_t{animPaused} << 2 | std::uint32_t{targetIsStatic} << 3 |
                                std::uint32_t{animationCallback != nullptr} << 4 | std::uint32_t{canBeSelected} << 5 |
                                std::uint32_t{pathIncomplete} << 6 | std::uint32_t{replannedAfterBlock} << 7;
    // One block: most of it in whole lane rounds (eight values). A path of 2^32 waypoints would
    // not fit in memory: its length is 32-bit.
    const std::uint32_t block[26] = {low(static_cast<std::uint64_t>(unitId)), high(static_cast<std::uint64_t>(unitId)),
                                     low(assetDigest), high(assetDigest), flags, bits(speed),
                                     bits(direction.x), bits(direction.y), bits(position.x), bits(position.y),
                                     bits(terrainHeight), bits(targetAcceptanceRadius), static_cast<std::uint32_t>(type),
                                     bits(lineOfSight), targetA, targetB,
                                     static_cast<std::uint32_t>(currentAnimFrame), static_cast<std::uint32_t>(msInCurrentFrame),
                                     bits(animSpeedFactor), bits(cornerLayers[0]), bits(sizeFactor), bits(pathGoal.x),
                                     bits(pathGoal.y), low(planTicket), high(planTicket), low(path.size())};
    hasher.addU32s(block, 26);
    for (glm::vec2 point : path) hashVec2(hasher, point);
    // Only a unit in a formation, or one whose goal was out of reach, has more to say: a unit
    // that never was hashes as it did before formations existed.
    if (formationTicket != 0 || goalReport != reportNothing) {
        hasher.addU64(formationTicket);
        hashVec2(hasher, formationHeading);
        hasher.addU32(goalReport);
    }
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
        // A formation's places; other requests hash as they did before formations.
        if (!request.places.empty()) {
            hasher.addSize(request.places.size());
            for (glm::vec2 place : request.places) hashVec2(hasher, place);
        }
    }
}

void UnitManager::hashState(StateHasher& hasher) const {
    hasher.addString("units");
    hasher.addFloat(baseUnitSizeFactor);
    hasher.addBool(unitsCanWrapAroundWorld);
    hasher.addI32(pathfinder.nodeBudget);
    hasher.addI64(pathNodesExpanded);
    hasher.addI64(nextUnitId);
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
    // Formations numbered so far (the marches follow from the units); none before the first.
    if (lastFormation != 0) hasher.addU64(lastFormation);
    hasher.addSize(liveCount());
    // Consecutive units mostly share their asset: each run of them digests it once.
    const UnitAsset* lastAsset = nullptr;
    const AnimatedUnitAsset* lastAnimation = nullptr;
    std::uint64_t lastDigest = 0;
    auto hashUnits = [&](const UnitVector& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i + hashPrefetchedAhead < list.size() && list[i + hashPrefetchedAhead])
                list[i + hashPrefetchedAhead]->prefetchStateFields();
            if (!list[i]) continue;
            const Unit& unit = *list[i];
            if (unit.asset.get() != lastAsset || unit.animatedAsset.get() != lastAnimation || i == 0) {
                lastAsset = unit.asset.get();
                lastAnimation = unit.animatedAsset.get();
                lastDigest = assetsDigest(lastAsset, lastAnimation);
            }
            const bool followsUnit = unit.target && !unit.targetIsStatic;
            unit.hashState(hasher, lastDigest, followsUnit ? order.indexOf(static_cast<const Unit&>(*unit.target)) : -1);
        }
    };
    hashUnits(elements);
    hashUnits(pendingElements);
}

// The selection as every read of it gives it: frames clean the list of units no longer
// selectable, and whether a frame came since must not change the hash.
void UnitSelector::hashState(StateHasher& hasher) const {
    hasher.addString("selector");
    hasher.addSize(static_cast<std::size_t>(std::count_if(selection.begin(), selection.end(), staysSelected)));
    if (!unitManager) return;
    const UnitStateOrder order(*unitManager);
    for (const auto& weak : selection)
        if (staysSelected(weak)) hasher.addI64(order.indexOf(*weak.lock()));
}
