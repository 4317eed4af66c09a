// The units of a manager by id: the look-up, the orders given to many units by id at once, and
// their values as columns (unit_columns.h).
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "units/unit_columns.h"
#include "units/unit_manager.h"

namespace {

// The form of the terrain's lists whose length is fixed: here by the number of ids.
void requireLength(std::size_t actual, std::size_t expected) {
    if (actual != expected) throw std::out_of_range("Wrong size of argument, expected size " + std::to_string(expected));
}

}  // namespace

std::shared_ptr<Unit> UnitManager::unitById(std::int64_t id) const {
    if (isDeleted() || id < 0 || id >= nextUnitId) return nullptr;
    if (!idIndexBuilt) {
        idIndex.clear();
        idIndex.reserve(liveCount());
        forEachInOrder([this](const Unit& unit) {
            idIndex[unit.unitId] = std::const_pointer_cast<Unit>(unit.shared_from_this());
        });
        idIndexBuilt = true;
    }
    const auto found = idIndex.find(id);
    if (found == idIndex.end()) return nullptr;
    std::shared_ptr<Unit> unit = found->second.lock();
    // A unit deleted since the index took it: forgotten, as its id is given to no other unit.
    if (!unit || unit->isDeleted()) {
        idIndex.erase(found);
        return nullptr;
    }
    return unit;
}

void UnitManager::requireNotDeleted() const {
    if (isDeleted()) throw std::runtime_error("This unit manager is deleted");
}

UnitVector UnitManager::unitsByIds(const std::vector<std::int64_t>& ids) const {
    requireNotDeleted();
    UnitVector units;
    units.reserve(ids.size());
    for (std::int64_t id : ids) {
        auto unit = unitById(id);
        if (!unit) throw std::out_of_range("No unit with id " + std::to_string(id) + " in this manager");
        units.push_back(std::move(unit));
    }
    return units;
}

// The units are held for the whole call: a delegate that deletes a later unit of the list leaves
// it to take its order as a deleted unit would from the script itself.
void UnitManager::moveUnitsByIdTo(const std::vector<std::int64_t>& ids, const std::vector<glm::vec2>& goals) {
    requireNotDeleted();
    requireLength(goals.size(), ids.size());
    const UnitVector units = unitsByIds(ids);
    for (std::size_t i = 0; i < goals.size(); ++i)
        if (!std::isfinite(goals[i].x) || !std::isfinite(goals[i].y))
            throw std::invalid_argument("Goal " + std::to_string(i) + " must have finite coordinates");
    for (std::size_t i = 0; i < units.size(); ++i) units[i]->moveTo(goals[i]);
}

void UnitManager::setTargetsById(const std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& targetIds) {
    requireNotDeleted();
    requireLength(targetIds.size(), ids.size());
    const UnitVector units = unitsByIds(ids);
    UnitVector targets;
    targets.reserve(targetIds.size());
    for (std::int64_t id : targetIds) {
        if (id == -1) {
            targets.emplace_back();
            continue;
        }
        auto target = unitById(id);
        if (!target) throw std::out_of_range("No unit with id " + std::to_string(id) + " in this manager");
        targets.push_back(std::move(target));
    }
    for (std::size_t i = 0; i < units.size(); ++i) units[i]->setTarget(targets[i]);
}

void UnitManager::stopById(const std::vector<std::int64_t>& ids) {
    for (const auto& unit : unitsByIds(ids)) unit->stopMoving();
}

void fillUnitColumns(const UnitVector& units, const UnitColumns& out) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i + unitsPrefetchedAhead < units.size()) units[i + unitsPrefetchedAhead]->prefetchStateFields();
        const Unit& unit = *units[i];
        out.id[i] = unit.getId();
        out.position[2 * i] = unit.position.x, out.position[2 * i + 1] = unit.position.y;
        out.direction[2 * i] = unit.direction.x, out.direction[2 * i + 1] = unit.direction.y;
        out.speed[i] = unit.speed;
        out.type[i] = unit.type;
        out.hasTarget[i] = unit.target != nullptr;
        // The point without a virtual call for the common case, a point target.
        const glm::vec2 target = !unit.target         ? glm::vec2(none)
                                 : unit.targetIsStatic ? unit.staticTargetPosition
                                                       : unit.target->getPosition();
        out.target[2 * i] = target.x, out.target[2 * i + 1] = target.y;
        const auto* followed = unit.target && !unit.targetIsStatic ? dynamic_cast<const Unit*>(unit.target.get()) : nullptr;
        out.targetId[i] = followed ? followed->getId() : -1;
        out.layer[i] = unit.getCurrentTexture();
        out.sprite[i] = unit.currentSprite;
        out.animFrame[i] = unit.currentAnimFrame;
        out.lineOfSight[i] = unit.lineOfSight;
        out.sizeFactor[i] = unit.sizeFactor;
        out.height[i] = unit.terrainHeight;
        out.selectable[i] = unit.canBeSelected;
        out.waitingForPath[i] = unit.awaitedPlan() != 0;
        out.pathLength[i] = static_cast<std::int32_t>(unit.path.size());
    }
}
