// UnitManager: creating units, the simulation step, and the visibility table and grids.
#include "units/unit_manager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/window.h"
#include "units/unit_math.h"

namespace {

std::shared_ptr<Heightmap> checkedHeightmap(std::shared_ptr<Heightmap> heightmap) {
    if (!heightmap) throw std::invalid_argument("Invalid Heightmap object");
    return heightmap;
}

}  // namespace

UnitManager::UnitManager(std::shared_ptr<Window> window, std::shared_ptr<Heightmap> terrain)
    : Component(std::move(window)), heightmap(checkedHeightmap(std::move(terrain))) {
    if (auto owner = getWindow(); owner && owner->isWindowless()) return;
    drawing.emplace();
    glUseProgram(drawing->program.getId());
    glUniform1f(glGetUniformLocation(drawing->program.getId(), "elementNearPlane"), elementNearPlane);
    glUseProgram(0);
}

void UnitManager::loadAsset(UnitAsset& asset) const {
    if (!drawing) {
        if (!asset.hasLayers()) asset.loadWithoutTextures();
    } else if (!asset.isLoaded()) {
        asset.load();
    }
}

void UnitManager::onAdopted(const std::shared_ptr<Unit>& unit) {
    // 2^63 adoptions would take millennia: the counter does not wrap.
    unit->unitId = nextUnitId++;
    if (idIndexBuilt) idIndex[unit->unitId] = unit;
    const TypeSlot* slot = findSlot(unit->type);
    if (slot && slot->entry && !slot->entry->visibleTypes.empty()) {
        if (unit->lineOfSight > slot->entry->maxLineOfSight) {
            rebuildVisibility();
        } else {
            insertIntoGrids(unit);
        }
    }
}

namespace {

bool sameUnits(const UnitVector& a, const UnitVector& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.get() == y.get(); });
}

}  // namespace

void UnitManager::updateSimulation(int msSimulationStep) {
    // Searches left over from the last step go on first, so that their units walk this step.
    planner.beginStep();
    planner.work(heightmap->grid());
    if (!marches.empty()) paceFormations();
    // The walk needs a list no script changes under it: delegates and animation callbacks may
    // create and delete units, or rebuild the grids. The grids' list is usually the current one:
    // it is then shared (this reference keeps it and its units alive), not copied.
    refreshElements();
    std::shared_ptr<UnitVector> units = sameUnits(*gridUnits, elements) ? gridUnits : std::make_shared<UnitVector>(elements);
    const UnitVector& walked = *units;
    for (std::size_t i = 0; i < walked.size(); ++i) {
        if (i + unitsPrefetchedAhead < walked.size()) walked[i + unitsPrefetchedAhead]->prefetchStepFields();
        walked[i]->simulateStep(msSimulationStep, *this);
    }
    // When no script created or deleted a unit meanwhile, the walked list is still the list,
    // and it becomes the grids' list without copying it again.
    refreshElements();
    if (!sameUnits(*units, elements)) units = std::make_shared<UnitVector>(elements);
    rebuildVisibility(std::move(units));
}

PathResult UnitManager::findPath(glm::vec2 start, glm::vec2 goal) {
    unit_math::requireFinite(start, "Path start");
    unit_math::requireFinite(goal, "Path goal");
    PathResult result = pathfinder.findPath(planner.gridOf(heightmap->grid()), start, goal);
    pathNodesExpanded += result.expandedNodes;
    return result;
}

void UnitManager::moveUnitsTo(const UnitVector& units, glm::vec2 goal, Formation formation, float spacing) {
    unit_math::requireFinite(goal, "Goal");
    if (!std::isfinite(spacing) || spacing < 1.0f) throw std::invalid_argument("Formation spacing must be a finite number of at least 1");
    // Copies: the units' delegates run scripts, which may change the list and the units.
    UnitVector group;
    for (const auto& unit : units) {
        if (unit && unit->getUnitManager().get() != this)
            throw std::invalid_argument("A unit of another unit manager cannot be sent with this one's units");
        // A deleted manager plans for no unit: its units refuse the order as moveTo does.
        if (unit) unit->requireManager();
    }
    for (const auto& unit : units) {
        if (!unit || unit->isDeleted()) continue;
        group.push_back(unit);
    }
    if (group.empty()) return;
    const TerrainGrid& terrain = heightmap->grid();
    const NavigationRegions& regions = planner.regionsOf(terrain);
    const NavigationGrid& grid = planner.gridOf(terrain);
    std::vector<glm::vec2> starts;
    for (const auto& unit : group) {
        starts.push_back(unit->position);
        unit->beginOrder(regions.connects(grid, unit->position, goal));
    }
    if (formation == Formation::crowd) {
        planner.requestGroup(group, goal, terrain);
        return;
    }
    const FormationPlan plan = planFormation(formation, starts, goal, spacing, grid, regions);
    const std::uint64_t ticket = ++lastFormation;
    March march{ticket, {}};
    for (const auto& unit : group) {
        unit->joinFormation(ticket, plan.heading);
        march.members.push_back(unit);
    }
    marches.push_back(std::move(march));
    planner.requestFormation(group, goal, plan.places, terrain);
}

bool UnitManager::isReachable(glm::vec2 start, glm::vec2 goal) {
    unit_math::requireFinite(start, "Start");
    unit_math::requireFinite(goal, "Goal");
    const TerrainGrid& terrain = heightmap->grid();
    const NavigationRegions& regions = planner.regionsOf(terrain);
    return regions.connects(planner.gridOf(terrain), start, goal);
}

void UnitManager::paceFormations() {
    std::size_t kept = 0;
    for (March& march : marches) {
        std::vector<std::shared_ptr<Unit>> members;
        float pace = 0.0f;
        for (const auto& weak : march.members) {
            auto unit = weak.lock();
            if (!unit || unit->isDeleted() || unit->formationOf() != march.ticket) continue;
            if (!unit->path.empty() && unit->speed > 0.0f && (pace == 0.0f || unit->speed < pace)) pace = unit->speed;
            members.push_back(std::move(unit));
        }
        if (members.empty()) continue;
        march.members.assign(members.begin(), members.end());
        for (const auto& unit : members) unit->formationPace = pace;
        if (&marches[kept] != &march) marches[kept] = std::move(march);
        ++kept;
    }
    marches.resize(kept);
}

void UnitManager::rebuildMarches() {
    marches.clear();
    forEachInOrder([&](const Unit& unit) {
        const std::uint64_t ticket = unit.formationOf();
        if (ticket == 0) return;
        auto march = std::find_if(marches.begin(), marches.end(), [ticket](const March& m) { return m.ticket == ticket; });
        if (march == marches.end()) march = marches.insert(marches.end(), March{ticket, {}});
        march->members.push_back(std::const_pointer_cast<Unit>(unit.shared_from_this()));
    });
}

void UnitManager::setPathNodeBudget(int nodes) {
    if (nodes <= 0) throw std::invalid_argument("The path node budget must be positive");
    pathfinder.nodeBudget = nodes;
    planner.pathfinder.nodeBudget = nodes;
}

void UnitManager::setPathStepBudget(int nodes) {
    if (nodes <= 0) throw std::invalid_argument("The path step budget must be positive");
    planner.setStepBudget(nodes);
}

void UnitManager::setHeightmap(std::shared_ptr<Heightmap> newHeightmap) { heightmap = checkedHeightmap(std::move(newHeightmap)); }

void UnitManager::setBaseUnitSizeFactor(float factor) {
    unit_math::requireFinite(factor, "Base unit size factor");
    baseUnitSizeFactor = factor;
}

// --- Visibility ---

float UnitManager::defaultLineOfSight(int type) const {
    auto found = visibilityTable.find(type);
    return found == visibilityTable.end() ? 0.0f : found->second.defaultLineOfSight;
}

std::vector<int> UnitManager::getVisibleTypes(int type) const {
    auto found = visibilityTable.find(type);
    return found == visibilityTable.end() ? std::vector<int>() : found->second.visibleTypes;
}

void UnitManager::setVisibleTypes(int type, std::vector<int> visibleTypes, float lineOfSight) {
    unit_math::requireFinite(lineOfSight, "Line of sight");
    VisibilityEntry& entry = visibilityTable[type];
    entry.visibleTypes = std::move(visibleTypes);
    entry.defaultLineOfSight = lineOfSight;
    rebuildVisibility();
}

const UnitManager::TypeSlot* UnitManager::findSlot(int type) const {
    for (const TypeSlot& slot : typeSlots)
        if (slot.type == type) return &slot;
    return nullptr;
}

// One slot per type that has an entry or is seen by one; observersOfType is rebuilt with it.
// Pointers into the unordered map stay valid: its nodes never move.
void UnitManager::rebuildTypeSlots() {
    observersOfType.clear();
    for (auto& [observer, entry] : visibilityTable) {
        if (entry.maxLineOfSight > 0.0f)
            for (int seen : entry.visibleTypes) observersOfType[seen].push_back(observer);
    }
    typeSlots.clear();
    for (auto& [type, entry] : visibilityTable) typeSlots.push_back(TypeSlot{type, &entry, {}});
    for (auto& [type, observers] : observersOfType) {
        auto slot = std::find_if(typeSlots.begin(), typeSlots.end(), [type = type](const TypeSlot& s) { return s.type == type; });
        if (slot == typeSlots.end()) slot = typeSlots.insert(typeSlots.end(), TypeSlot{type, nullptr, {}});
        for (int observer : observers) slot->observerGrids.push_back(&visibilityTable.at(observer).grid);
    }
}

void UnitManager::rebuildVisibility() { rebuildVisibility(getElements()); }

void UnitManager::rebuildVisibility(UnitVector units) { rebuildVisibility(std::make_shared<UnitVector>(std::move(units))); }

void UnitManager::rebuildVisibility(std::shared_ptr<UnitVector> units) {
    for (auto& [type, entry] : visibilityTable) entry.maxLineOfSight = 0.0f;
    // Slots of the table's entries, for the line-of-sight pass.
    rebuildTypeSlots();
    // One pass over the units, scattered on the heap; the grids are filled from the copy. Without
    // a type that sees another there are no grids to fill, and the pass is left out.
    const bool anyObserver = std::any_of(visibilityTable.begin(), visibilityTable.end(),
                                         [](const auto& entry) { return !entry.second.visibleTypes.empty(); });
    gridSamples.resize(anyObserver ? units->size() : 0);
    for (std::size_t i = 0; i < gridSamples.size(); ++i) {
        if (i + unitsPrefetchedAhead < units->size()) (*units)[i + unitsPrefetchedAhead]->prefetchVisibilityFields();
        const Unit& unit = *(*units)[i];
        gridSamples[i] = GridSample{unit.type, unit.position};
        const TypeSlot* slot = findSlot(unit.type);
        if (slot && slot->entry && !slot->entry->visibleTypes.empty() && unit.lineOfSight > slot->entry->maxLineOfSight)
            slot->entry->maxLineOfSight = unit.lineOfSight;
    }
    // Now that the lines of sight are known, which observer types have a grid.
    rebuildTypeSlots();
    fillGrids(std::move(units));
}

void UnitManager::fillGrids(std::shared_ptr<UnitVector> units) {
    const glm::vec2 lastVertex(heightmap->grid().getNbVertices() - 1);
    for (auto& [type, entry] : visibilityTable) {
        const float d = entry.maxLineOfSight;
        if (d > 0.0f) {
            const glm::ivec2 lastCell(unit_math::saturatedInt(static_cast<double>(lastVertex.x / d)),
                                      unit_math::saturatedInt(static_cast<double>(lastVertex.y / d)));
            entry.grid.reset(d, lastCell, units->size());
        } else {
            entry.grid.reset(1.0f, glm::ivec2(-1), 0);
        }
    }
    gridUnits = std::move(units);
    for (std::size_t i = 0; i < gridSamples.size(); ++i) {
        const GridSample& sample = gridSamples[i];
        const TypeSlot* slot = findSlot(sample.type);
        if (!slot) continue;
        for (VisibilityGrid* grid : slot->observerGrids) grid->add(static_cast<std::uint32_t>(i), sample.position);
    }
    for (auto& [type, entry] : visibilityTable) entry.grid.finish();
}

void UnitManager::insertIntoGrids(const std::shared_ptr<Unit>& unit) {
    const TypeSlot* slot = findSlot(unit->type);
    if (!slot || slot->observerGrids.empty()) return;
    // A simulation step may be walking the list: it gets a copy of its own.
    if (gridUnits.use_count() > 1) gridUnits = std::make_shared<UnitVector>(*gridUnits);
    const auto index = static_cast<std::uint32_t>(gridUnits->size());
    gridUnits->push_back(unit);
    for (VisibilityGrid* grid : slot->observerGrids) grid->insert(index, unit->position);
}

UnitVector UnitManager::getVisibleUnits(glm::vec2 p, int type, float lineOfSight) {
    unit_math::requireFinite(p, "Position");
    unit_math::requireFinite(lineOfSight, "Line of sight");
    auto found = visibilityTable.find(type);
    if (found == visibilityTable.end()) throw std::out_of_range("No visible types set for type " + std::to_string(type));
    const VisibilityEntry& entry = found->second;
    UnitVector seen;
    const float d = entry.maxLineOfSight;
    if (d == 0.0f) return seen;

    const glm::vec2 lastVertex(heightmap->grid().getNbVertices() - 1);
    // 64-bit cell coordinates: the neighbours of a saturated cell stay representable.
    const std::int64_t cx = entry.grid.cellOf(p.x), cy = entry.grid.cellOf(p.y);
    const std::int64_t lastX = unit_math::saturatedInt(static_cast<double>(lastVertex.x / d));
    const std::int64_t lastY = unit_math::saturatedInt(static_cast<double>(lastVertex.y / d));
    const float los2 = lineOfSight * lineOfSight;
    for (std::int64_t x = std::max<std::int64_t>(cx - 1, 0); x <= std::min(lastX, cx + 1); ++x) {
        for (std::int64_t y = std::max<std::int64_t>(cy - 1, 0); y <= std::min(lastY, cy + 1); ++y) {
            entry.grid.forEachInCell(x, y, [&](std::uint32_t index) {
                const std::shared_ptr<Unit>& unit = (*gridUnits)[index];
                const glm::vec2 offset = unit->position - p;
                if (glm::dot(offset, offset) <= los2) seen.push_back(unit);
            });
        }
    }
    return seen;
}
