// The units' side of a state written as bytes (see Window::writeState): the asset table, each
// unit's fields with its target, path and callables, the manager's settings and lists, the path
// planner's queue and the selection. Units are new objects when read back; whatever names a unit
// (a follower, the selection, the planner, a script's records) names it by its number.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/state_bytes.h"
#include "units/unit_links.h"
#include "units/unit_manager.h"
#include "units/unit_selector.h"
#include "units/unit_snapshot.h"

// --- Links ---

UnitLinks& unitLinksOf(StateLinks& links) {
    // Unit code needs the asset table and the lists of named units that only UnitLinks holds, so
    // any other kind of links is refused before a byte is written or read.
    auto* units = dynamic_cast<UnitLinks*>(&links);
    if (!units) throw std::invalid_argument("Units are written and read with the links of units");
    return *units;
}

// Gives each distinct asset a slot counted from 1, with 0 kept for no asset. The first asset gets
// 1, a second one 2, and the first asked for again gives 1 again. loadAsset undoes the shift by
// one.
std::uint32_t UnitLinks::saveAsset(const std::shared_ptr<UnitAsset>& asset) {
    if (!asset) return 0;
    auto [found, added] = assetSlots.try_emplace(asset.get(), static_cast<std::uint32_t>(assets.size() + 1));
    if (added) assets.push_back(asset);
    return found->second;
}

namespace {

// What an asset is made of, which a process that loads what the game loads makes again.
struct AssetMaking {
    // Part of the comparison, so an animated asset without durations still differs from a plain
    // asset of the same paths.
    bool animated = false;
    std::vector<std::string> paths;
    std::vector<float> animDurations;
    std::vector<std::int32_t> replayDelays;
    Color placeholderColor, playerColor;
    glm::ivec2 placeholderSize{0, 0};
    std::int32_t unitID = -1;

    // Takes the making from a live asset, either to write it or to compare it with one read back.
    explicit AssetMaking(const UnitAsset& asset) {
        const auto* anim = dynamic_cast<const AnimatedUnitAsset*>(&asset);
        animated = anim != nullptr;
        paths = asset.assetPaths;
        if (anim) animDurations = anim->animDurations, replayDelays = anim->replayDelays;
        placeholderColor = asset.placeholderColor, playerColor = asset.playerColor;
        placeholderSize = asset.placeholderSize, unitID = asset.unitID;
    }
    // Reads the fields in the order in which write() puts them; a field added to one has to be
    // added at the same place in the other, and to operator== as well.
    explicit AssetMaking(StateReader& in) {
        animated = in.boolean();
        paths.resize(in.count(8));
        for (auto& path : paths) path = in.string();
        animDurations = in.values<float>();
        replayDelays = in.values<std::int32_t>();
        // The colours travel as raw memory, so Color has to stay trivially copyable and of one
        // size on both sides.
        in.take(&placeholderColor, sizeof placeholderColor);
        in.take(&playerColor, sizeof playerColor);
        placeholderSize.x = in.i32(), placeholderSize.y = in.i32();
        unitID = in.i32();
    }
    void write(StateWriter& out) const {
        out.boolean(animated);
        out.count(paths.size());
        for (const auto& path : paths) out.string(path);
        out.values(animDurations);
        out.values(replayDelays);
        out.raw(&placeholderColor, sizeof placeholderColor);
        out.raw(&playerColor, sizeof playerColor);
        out.i32(placeholderSize.x), out.i32(placeholderSize.y);
        out.i32(unitID);
    }
    // The comparison is exact, floats included: two assets with the same images but another player
    // colour or replay delay count as different.
    bool operator==(const AssetMaking& o) const {
        return animated == o.animated && paths == o.paths && animDurations == o.animDurations && replayDelays == o.replayDelays &&
               placeholderColor == o.placeholderColor && playerColor == o.playerColor && placeholderSize == o.placeholderSize &&
               unitID == o.unitID;
    }
    // Names the asset for an error message by its first image: three paths give the first one in
    // quotes followed by "(and 2 more layers)".
    std::string describe() const {
        if (paths.empty()) return "a placeholder asset";
        std::string text = "'" + paths.front() + "'";
        if (paths.size() > 1) text += " (and " + std::to_string(paths.size() - 1) + " more layers)";
        return text;
    }
};

}  // namespace

// saveAsset fills the table while units are written, so this has to run after the last unit
// record, while reading needs the table before the first one.
void UnitLinks::writeAssets(StateWriter& out) const {
    out.count(assets.size());
    for (const auto& asset : assets) AssetMaking(*asset).write(out);
}

// Finds for each saved making a live asset made the same way, so no asset is created here. The
// result is built aside and moved into place at the end: when one asset has no match, the
// exception leaves the current table as it was.
void UnitLinks::readAssets(StateReader& in) {
    std::vector<std::shared_ptr<UnitAsset>> found(in.count(20));
    for (auto& asset : found) {
        const AssetMaking saved(in);
        for (const UnitAsset* live : UnitAsset::liveAssets()) {
            if (!(AssetMaking(*live) == saved)) continue;
            // The live assets are raw pointers, and one that no shared pointer owns gives null
            // here. The search then goes on to the next equal asset.
            asset = std::const_pointer_cast<UnitAsset>(live->weak_from_this().lock());
            if (asset) break;
        }
        if (!asset) throw std::invalid_argument("The snapshot's unit asset " + saved.describe() + " is not one this game has made");
    }
    assets = std::move(found);
}

// Slot 0 gives null and the others are checked against the table: with two assets, slots 1 and 2
// are found and 3 fails.
std::shared_ptr<UnitAsset> UnitLinks::loadAsset(std::uint32_t slot) const {
    if (slot == 0) return nullptr;
    if (slot > assets.size()) StateReader::fail("a unit's asset " + std::to_string(slot) + " is not in the table of assets");
    return assets[slot - 1];
}

std::shared_ptr<Unit> UnitLinks::makeUnit(std::uint32_t, bool, const std::shared_ptr<UnitManager>& manager,
                                          const std::shared_ptr<UnitAsset>& asset, glm::vec2 position) {
    // The number and the scripted flag play no part here: the result is a plain Unit with manager,
    // asset and position. Its other fields wait in the Unit::Saved until restore() copies them in.
    return std::make_shared<Unit>(manager, asset, position);
}

// --- Units ---

namespace {

// These values are the bytes written (none is 0, point 1, unit 2), so reordering them changes the
// meaning of states already written.
enum class TargetKind : std::uint8_t { none, point, unit };

// A callback cannot be written as bytes, so the links turn each entry into a number and
// readDelegateEntries asks them for the entry again, in the same order.
void writeDelegateEntries(const std::vector<Delegate::Entry>& entries, StateWriter& out, StateLinks& links, const std::string& holder) {
    out.count(entries.size());
    for (const auto& entry : entries) out.u32(links.saveDelegateEntry(entry, holder));
}

std::vector<Delegate::Entry> readDelegateEntries(StateReader& in, StateLinks& links) {
    std::vector<Delegate::Entry> entries(in.count(4));
    for (auto& entry : entries) entry = links.loadDelegateEntry(in.u32());
    return entries;
}

// The ids a manager lists: each given by its counter (below the next one), none twice.
void requireListedIds(const std::vector<Unit::Saved>& units, std::int64_t nextUnitId) {
    std::vector<std::int64_t> ids;
    ids.reserve(units.size());
    for (const Unit::Saved& saved : units) {
        // With a next id of 5, the ids 0 to 4 pass, while 5 and -1 fail. An unlisted unit may
        // carry -1, a listed one may not.
        if (saved.id < 0 || saved.id >= nextUnitId) StateReader::fail("a manager lists a unit whose id it has not given");
        ids.push_back(saved.id);
    }
    // Sorting brings equal ids side by side, where adjacent_find sees them: 3, 1, 3 becomes 1, 3,
    // 3 and is refused.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) StateReader::fail("a manager lists two units of one id");
}

// Refuses infinities as well as NaN.
void requireFiniteValues(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) StateReader::fail("a unit holds a value that is not a number");
}

}  // namespace

// Writes one unit in the exact order in which readSavedUnit takes it; nothing in the record marks
// a field, so a change on one side shifts all that follows on the other. The index in the manager
// and the animated asset are left out: restoreState counts the first anew, and the second is the
// asset cast again.
void writeSavedUnit(const Unit::Saved& s, StateWriter& out, UnitLinks& links, const std::string& holder) {
    const std::uint32_t number = links.saveUnit(s.unit);
    out.u32(number);
    // The script object itself goes to the links under the unit's number; the record holds only
    // whether there is one.
    if (s.script) links.saveScriptObject(number, s.script);
    out.boolean(static_cast<bool>(s.script));
    out.u32(links.saveAsset(s.asset));
    out.u32(links.saveComponent(s.unit->getUnitManager().get()));
    // Saved has no field for deletion, so the flag comes from the live unit.
    out.boolean(s.unit->isDeleted());
    out.boolean(s.pendingInsertion);
    out.i32(s.requestedIndex);
    for (float v : {s.speed, s.terrainHeight, s.targetAcceptanceRadius, s.lineOfSight, s.animSpeedFactor, s.lastCameraAngle,
                    s.orientation, s.layer, s.sizeFactor, s.displayablePercentageValue})
        out.f32(v);
    for (glm::vec2 v : {s.direction, s.position, s.staticTargetPosition, s.pathGoal}) out.vec2(v);
    for (std::int32_t v : {s.type, s.currentAnimFrame, s.msInCurrentFrame, s.currentAnimationOrientation, s.currentSprite}) out.i32(v);
    for (bool v : {s.stopOnReachTarget, s.animPaused, s.targetIsStatic, s.canBeSelected, s.shouldDisplayGauge, s.pathIncomplete,
                   s.replannedAfterBlock})
        out.boolean(v);
    out.u64(s.planTicket);
    out.u64(s.formationTicket);
    out.vec2(s.formationHeading);
    out.u8(s.goalReport);
    out.i64(s.id);
    out.vec4(s.displayableValueColor);
    out.string(s.displayableText);
    // A followed unit is written only as a number. If no manager lists that unit, saveUnit has
    // noted it and finishWriting writes its record.
    if (!s.target) {
        out.u8(static_cast<std::uint8_t>(TargetKind::none));
    } else if (const auto* point = dynamic_cast<const StaticTarget*>(s.target.get())) {
        out.u8(static_cast<std::uint8_t>(TargetKind::point));
        out.vec2(point->position);
    } else if (auto followed = std::dynamic_pointer_cast<Unit>(s.target)) {
        out.u8(static_cast<std::uint8_t>(TargetKind::unit));
        out.u32(links.saveUnit(followed));
    } else {
        throw std::invalid_argument(holder + " has a target that is neither a point nor a unit");
    }
    out.values(s.path);
    out.u32(links.saveCallback(s.animationCallback, holder + " (its animation callback)"));
    // The names follow the order of the delegate arrays in Unit::save and Unit::restore; index i
    // has to mean the same delegate in all three.
    static const char* const delegateNames[Unit::Saved::delegateCount] = {"onTargetOrDirectionSet", "onStoppedMoving", "onTeleported",
                                                                           "onGoalUnreachable"};
    for (int i = 0; i < Unit::Saved::delegateCount; ++i) {
        writeDelegateEntries(s.bindings[i], out, links, holder + " (its " + delegateNames[i] + ")");
        out.boolean(s.bindingAllowed[i]);
    }
}

// A unit's record read back, its unit made anew in `listingManager` (the one that wrote it), or
// for a unit that no manager lists, in the manager it names. The number of the unit it follows,
// if any, goes to `followed`: that unit may not be made yet.
Unit::Saved readSavedUnit(StateReader& in, UnitLinks& links, const std::shared_ptr<UnitManager>& listingManager, bool& deleted,
                          std::uint32_t& followed) {
    Unit::Saved s;
    const std::uint32_t number = in.u32();
    const bool scripted = in.boolean();
    const auto asset = links.loadAsset(in.u32());
    // The unit is built on its asset and the layer check below asks it for its layers, so slot 0,
    // which loads as null, is refused here.
    if (!asset) StateReader::fail("a unit has no asset");
    auto manager = listingManager;
    // Read even when the listing manager is known, as the bytes have to be consumed to reach the
    // next field.
    const std::uint32_t managerSlot = in.u32();
    if (!manager) manager = std::dynamic_pointer_cast<UnitManager>(links.loadComponent(managerSlot));
    if (!manager) StateReader::fail("a unit's manager is not one of the window's unit managers");
    deleted = in.boolean();
    s.pendingInsertion = in.boolean();
    s.requestedIndex = in.i32();
    for (float* v : {&s.speed, &s.terrainHeight, &s.targetAcceptanceRadius, &s.lineOfSight, &s.animSpeedFactor, &s.lastCameraAngle,
                     &s.orientation, &s.layer, &s.sizeFactor, &s.displayablePercentageValue})
        *v = in.f32();
    for (glm::vec2* v : {&s.direction, &s.position, &s.staticTargetPosition, &s.pathGoal}) *v = in.vec2();
    for (std::int32_t* v : {&s.type, &s.currentAnimFrame, &s.msInCurrentFrame, &s.currentAnimationOrientation, &s.currentSprite})
        *v = in.i32();
    for (bool* v : {&s.stopOnReachTarget, &s.animPaused, &s.targetIsStatic, &s.canBeSelected, &s.shouldDisplayGauge,
                    &s.pathIncomplete, &s.replannedAfterBlock})
        *v = in.boolean();
    s.planTicket = in.u64();
    s.formationTicket = in.u64();
    s.formationHeading = in.vec2();
    s.goalReport = in.u8();
    // The goal report is a plain byte with the values 0, 1 and 2.
    if (s.goalReport > 2) StateReader::fail("a unit's goal is in no state a goal has");
    requireFiniteValues({s.formationHeading.x, s.formationHeading.y});
    s.id = in.i64();
    // -1: a unit no manager adopted, which another may still follow.
    if (s.id < -1) StateReader::fail("a unit's id is negative");
    s.displayableValueColor = in.vec4();
    s.displayableText = in.string();
    // One NaN or infinity here would spread through movement and placement, so the fields are
    // checked before the unit is made.
    requireFiniteValues({s.speed, s.terrainHeight, s.targetAcceptanceRadius, s.lineOfSight, s.animSpeedFactor, s.lastCameraAngle,
                         s.orientation, s.layer, s.sizeFactor, s.displayablePercentageValue, s.direction.x, s.direction.y,
                         s.position.x, s.position.y, s.staticTargetPosition.x, s.staticTargetPosition.y, s.pathGoal.x, s.pathGoal.y});

    followed = 0;
    // The unit is made now, at its place, and registered under its number, so that objectAt can
    // find it for followers, the selection and the planner once reading is done.
    s.unit = links.makeUnit(number, scripted, manager, asset, s.position);
    links.setObject(number, s.unit);
    s.script = links.loadScriptObject(number);
    s.asset = asset;
    s.animatedAsset = std::dynamic_pointer_cast<AnimatedUnitAsset>(asset);
    const int layers = asset->layerCount();
    // The layer is a float that has to hold a whole index: with three layers 0, 1 and 2 pass,
    // while 1.5 and 3 fail. An asset without layers still allows 0.
    if (s.layer != std::floor(s.layer) || s.layer < 0.0f || s.layer >= static_cast<float>(std::max(layers, 1)))
        StateReader::fail("a unit shows a layer its asset does not hold");

    // The enum has a fixed underlying type, so any byte may be cast to it, and an unknown one ends
    // in the default case.
    switch (static_cast<TargetKind>(in.u8())) {
    case TargetKind::none:
        break;
    case TargetKind::point: {
        const glm::vec2 point = in.vec2();
        requireFiniteValues({point.x, point.y});
        s.target = std::make_shared<StaticTarget>(point);
        break;
    }
    case TargetKind::unit:
        followed = in.u32();
        // 0 tells the caller that there is nothing to follow, so a record of this kind may not
        // carry it.
        if (followed == 0) StateReader::fail("a unit follows no unit");
        break;
    default:
        StateReader::fail("a unit's target is of no kind a unit has");
    }
    s.path = in.values<glm::vec2>();
    for (glm::vec2 point : s.path) requireFiniteValues({point.x, point.y});
    s.animationCallback = links.loadCallback(in.u32());
    for (int i = 0; i < Unit::Saved::delegateCount; ++i) {
        s.bindings[i] = readDelegateEntries(in, links);
        s.bindingAllowed[i] = in.boolean();
    }
    return s;
}

// saveObject lengthens the object list only for an object it has not met. The comparison of sizes
// therefore puts each unit into namedUnits once, however often it is named.
std::uint32_t UnitLinks::saveUnit(const std::shared_ptr<Unit>& unit) {
    const std::size_t before = objects.size();
    const std::uint32_t number = saveObject(unit);
    if (objects.size() != before) namedUnits.emplace_back(number, unit);
    return number;
}

// Writes the units that were named but that no manager lists, such as a deleted unit still being
// followed. It has to run after every manager has written, since listedUnits is complete only
// then. The records go to a buffer of their own because their count, known only at the end, comes
// first.
void UnitLinks::finishWriting(StateWriter& out) {
    // Writing one may name more (what it follows): by index, as the list grows.
    StateWriter records;
    std::size_t count = 0;
    for (std::size_t i = 0; i < namedUnits.size(); ++i) {
        // The pair is copied, not referenced: writeSavedUnit may name another unit, and the
        // growing list may then move its elements. If an unlisted unit follows another unlisted
        // one, that one is appended during this pass and reached later in the same loop.
        const auto [number, unit] = namedUnits[i];
        if (listedUnits.count(number)) continue;
        if (!saveComponent(unit->getUnitManager().get()))
            throw std::invalid_argument("The state names a unit of a manager that is not one of the window's components");
        // No manager's state holds this unit, so its fields are taken from the live object at this
        // moment.
        writeSavedUnit(unit->save(), records, *this, "a unit no manager lists");
        ++count;
    }
    out.count(count);
    out.raw(records.bytes.data(), records.bytes.size());
}

void UnitLinks::finishReading(StateReader& in) {
    const std::size_t count = in.count(64);
    unlisted.clear();
    unlisted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        bool deleted = false;
        std::uint32_t followed = 0;
        Unit::Saved saved = readSavedUnit(in, *this, nullptr, deleted, followed);
        unlisted.push_back({std::move(saved), deleted});
        // The target is looked up once reading is over, as the followed unit's record may come
        // later. The index is captured, not a reference, so the entry is found wherever the vector
        // keeps it.
        if (followed) afterReading.push_back([this, i, followed] { unlisted[i].saved.target = objectAt<Unit>(followed); });
    }
    // Nothing else sees these units: they take their fields at once, once they follow what they follow.
    afterReading.push_back([this] {
        // restoreUnlisted puts the deleted flag back after restore(), which clears it.
        for (const auto& [saved, deleted] : unlisted) saved.unit->restoreUnlisted(saved, deleted);
    });
}

// --- The manager ---

void UnitManager::writeState(const ComponentState& state, StateWriter& out, StateLinks& anyLinks) const {
    const auto& s = static_cast<const UnitsState&>(state);
    UnitLinks& links = unitLinksOf(anyLinks);
    // Component slots count from 1, so the messages below subtract one to name the component by
    // its index.
    const std::uint32_t self = links.saveComponent(this);
    out.count(s.units.size());
    for (std::size_t i = 0; i < s.units.size(); ++i) {
        // Marking the unit as listed keeps finishWriting from writing it a second time, even if
        // another component named it earlier, for instance as a target.
        links.unitListed(links.saveUnit(s.units[i].unit));
        writeSavedUnit(s.units[i], out, links, "the unit " + std::to_string(i) + " of component " + std::to_string(self - 1));
    }
    // Both by type, so that equal states give equal bytes whatever order the tables keep.
    std::vector<const SavedVisibility*> visibility;
    for (const auto& entry : s.visibility) visibility.push_back(&entry);
    std::sort(visibility.begin(), visibility.end(), [](const auto* a, const auto* b) { return a->type < b->type; });
    out.count(visibility.size());
    for (const SavedVisibility* entry : visibility) {
        out.i32(entry->type);
        out.values(entry->visibleTypes);
        out.f32(entry->defaultLineOfSight);
    }
    std::vector<int> observed;
    for (const auto& entry : s.observersOfType) observed.push_back(entry.first);
    // The table is unordered, so its keys are sorted and each list is then fetched by key.
    std::sort(observed.begin(), observed.end());
    out.count(observed.size());
    for (int type : observed) {
        out.i32(type);
        out.values(s.observersOfType.at(type));
    }
    const std::uint32_t terrain = links.saveComponent(s.heightmap.get());
    if (!terrain) throw std::invalid_argument("The units of component " + std::to_string(self - 1) + " stand on a terrain that is not one of the window's components");
    out.u32(terrain);
    out.f32(s.baseUnitSizeFactor);
    out.boolean(s.unitsCanWrapAroundWorld);
    out.i32(s.pathNodeBudget);
    out.i64(s.pathNodesExpanded);
    out.i64(s.nextUnitId);
    // The navigation revision is the one noted at the snapshot, not the terrain's current one, so
    // each search is judged by the moment the state was taken.
    PathPlanner::writeSaved(*s.planner, out, links, s.navigationRevision);
    out.u64(s.lastFormation);
    // Keeps a missing list apart from an empty one.
    out.boolean(s.gridUnits != nullptr);
    if (s.gridUnits) {
        out.count(s.gridUnits->size());
        for (const auto& unit : *s.gridUnits) out.u32(links.saveUnit(unit));
    }
}

std::shared_ptr<ComponentState> UnitManager::readState(StateReader& in, StateLinks& anyLinks) const {
    UnitLinks& links = unitLinksOf(anyLinks);
    // Reads in the order of writeState. References to units are filled in by afterReading
    // callbacks, which hold the state by shared pointer, so it lives until they have run. The live
    // manager is left alone here: its fields change in restoreState.
    auto s = std::make_shared<UnitsState>();
    // Each unit needs an owning pointer to its manager, while this method has only a const this;
    // the links give the owner back from the manager's own component slot.
    auto self = std::static_pointer_cast<UnitManager>(std::const_pointer_cast<Component>(
        links.loadComponent(links.saveComponent(this))));
    s->units.resize(in.count(64));
    for (std::size_t i = 0; i < s->units.size(); ++i) {
        bool deleted = false;
        std::uint32_t followed = 0;
        s->units[i] = readSavedUnit(in, links, self, deleted, followed);
        if (deleted) StateReader::fail("a manager lists a deleted unit");
        // The followed unit may belong to this manager, to another one or to none, so it is looked
        // up after all records are read.
        if (followed) links.afterReading.push_back([&links, s, i, followed] { s->units[i].target = links.objectAt<Unit>(followed); });
    }
    s->visibility.resize(in.count(16));
    for (auto& entry : s->visibility) {
        entry.type = in.i32();
        entry.visibleTypes = in.values<int>();
        entry.defaultLineOfSight = in.f32();
        if (!std::isfinite(entry.defaultLineOfSight) || entry.defaultLineOfSight < 0.0f)
            StateReader::fail("a line of sight is not a distance");
    }
    const std::size_t observed = in.count(12);
    for (std::size_t i = 0; i < observed; ++i) {
        const int type = in.i32();
        s->observersOfType[type] = in.values<int>();
    }
    s->heightmap = std::dynamic_pointer_cast<Heightmap>(links.loadComponent(in.u32()));
    if (!s->heightmap) StateReader::fail("the units stand on a component that is not a terrain");
    s->baseUnitSizeFactor = in.f32();
    s->unitsCanWrapAroundWorld = in.boolean();
    s->pathNodeBudget = in.i32();
    s->pathNodesExpanded = in.i64();
    s->nextUnitId = in.i64();
    if (!std::isfinite(s->baseUnitSizeFactor) || s->pathNodeBudget <= 0) StateReader::fail("the units' settings are out of their range");
    // The units come before the id counter in the bytes, so their ids can be checked only now.
    requireListedIds(s->units, s->nextUnitId);
    s->planner = PathPlanner::readSaved(in, links, s->heightmap);
    s->lastFormation = in.u64();
    for (const Unit::Saved& unit : s->units)
        if (unit.formationTicket > s->lastFormation) StateReader::fail("a unit marches in a formation its manager never formed");
    if (in.boolean()) {
        // Starts with null entries, one for each number, which the callbacks below replace with
        // units.
        s->gridUnits = std::make_shared<UnitVector>(in.count(4));
        for (std::size_t i = 0; i < s->gridUnits->size(); ++i) {
            const std::uint32_t number = in.u32();
            links.afterReading.push_back([&links, s, i, number] { (*s->gridUnits)[i] = links.objectAt<Unit>(number); });
        }
    }
    return s;
}

// --- The selection ---

void UnitSelector::writeState(const ComponentState& state, StateWriter& out, StateLinks& anyLinks) const {
    UnitLinks& links = unitLinksOf(anyLinks);
    // What every read of the selection gives: units gone are left out.
    std::vector<std::uint32_t> numbers;
    // A deleted unit that something still owns does lock and is written with the rest;
    // cleanSelection is what drops such entries.
    for (const auto& weak : static_cast<const SelectionState&>(state).selection)
        if (auto unit = weak.lock()) numbers.push_back(links.saveUnit(unit));
    out.values(numbers);
}

std::shared_ptr<ComponentState> UnitSelector::readState(StateReader& in, StateLinks& anyLinks) const {
    UnitLinks& links = unitLinksOf(anyLinks);
    auto s = std::make_shared<SelectionState>();
    const auto numbers = in.values<std::uint32_t>();
    s->selection.resize(numbers.size());
    // The selector may be read before the manager whose units it names, so the entries stay empty
    // until all components are read. The order of the numbers is the order of the selection.
    links.afterReading.push_back([&links, s, numbers] {
        for (std::size_t i = 0; i < numbers.size(); ++i) s->selection[i] = links.objectAt<Unit>(numbers[i]);
    });
    return s;
}

// --- The path planner ---

namespace {

// How a request's search stands: not begun, begun on the navigation as it was saved (it goes
// on where it left off), or begun on an older one (the next step starts it again).
enum class SearchState : std::uint8_t { notBegun, current, stale };

}  // namespace

void PathPlanner::writeSaved(const Saved& s, StateWriter& out, StateLinks& anyLinks, std::uint64_t navigationRevision) {
    UnitLinks& links = unitLinksOf(anyLinks);
    out.i32(s.stepBudget), out.i32(s.nodesLeft), out.i32(s.nodeBudget);
    out.u64(s.lastTicket);
    out.i64(s.nodesExpanded);
    out.count(s.requests.size());
    for (const Request& request : s.requests) {
        out.count(request.units.size());
        // A unit that is gone still takes a place in the list, so that units, starts and places
        // keep matching by index; on reading, number 0 leaves its entry empty.
        for (const auto& weak : request.units) out.u32(links.saveUnit(weak.lock()));
        out.values(request.starts);
        out.vec2(request.goal);
        out.u64(request.ticket);
        out.boolean(request.group);
        out.values(request.places);
        // With a navigation revision of 7, a request at 7 is current, one at 5 stale and one at 0
        // not begun. The number itself is not written, because it means nothing in another
        // process.
        const SearchState search = request.revision == 0                    ? SearchState::notBegun
                                   : request.revision == navigationRevision ? SearchState::current
                                                                            : SearchState::stale;
        out.u8(static_cast<std::uint8_t>(search));
    }
    // The search itself is done again from its request: only how far it went is written.
    const bool resumes = s.search && !s.requests.empty() && s.requests.front().revision == navigationRevision;
    out.i32(resumes ? s.search->expandedNodes() : -1);
}

std::shared_ptr<const PathPlanner::Saved> PathPlanner::readSaved(StateReader& in, StateLinks& anyLinks,
                                                                const std::shared_ptr<Heightmap>& terrain) {
    UnitLinks& links = unitLinksOf(anyLinks);
    auto s = std::make_shared<Saved>();
    s->stepBudget = in.i32(), s->nodesLeft = in.i32(), s->nodeBudget = in.i32();
    s->lastTicket = in.u64();
    s->nodesExpanded = in.i64();
    // nodesLeft may be anything from 0, a budget used up, to the full step budget.
    if (s->stepBudget <= 0 || s->nodeBudget <= 0 || s->nodesLeft < 0 || s->nodesLeft > s->stepBudget)
        StateReader::fail("the path planner's budgets are out of their range");
    std::vector<SearchState> searches;
    s->requests.resize(in.count(40));
    for (std::size_t r = 0; r < s->requests.size(); ++r) {
        Request& request = s->requests[r];
        const std::size_t units = in.count(4);
        std::vector<std::uint32_t> numbers(units);
        for (auto& number : numbers) number = in.u32();
        request.units.resize(units);
        // Only numbers other than 0 are looked up; the other entries remain expired weak pointers.
        links.afterReading.push_back([&links, s, r, numbers] {
            for (std::size_t i = 0; i < numbers.size(); ++i)
                if (numbers[i]) s->requests[r].units[i] = links.objectAt<Unit>(numbers[i]);
        });
        request.starts = in.values<glm::vec2>();
        request.goal = in.vec2();
        request.ticket = in.u64();
        request.group = in.boolean();
        // Checked once the kind is known: only a group's request holds more than one unit.
        if (request.starts.size() != units || (!request.group && units != 1))
            StateReader::fail("a path request does not have a start for each unit");
        request.places = in.values<glm::vec2>();
        // Places are optional and belong to groups: either there are none, or one for each unit in
        // the order of the starts.
        if (!request.places.empty() && (!request.group || request.places.size() != units))
            StateReader::fail("a path request does not have a place for each unit");
        for (glm::vec2 place : request.places) requireFiniteValues({place.x, place.y});
        const auto search = static_cast<SearchState>(in.u8());
        // Stale is the last enumerator, so this one comparison catches every unknown byte; a new
        // state has to go before it or change the check.
        if (search > SearchState::stale) StateReader::fail("a path request's search is in no state a search has");
        searches.push_back(search);
    }
    const std::int32_t expanded = in.i32();
    const bool resumes = !searches.empty() && searches.front() == SearchState::current;
    // The node count and the first request have to agree: a current search with -1 is refused, and
    // so is a count of 12 when the first request is not begun or is stale. A count above the node
    // budget is refused too.
    if ((expanded >= 0) != resumes || expanded > s->nodeBudget) StateReader::fail("the path planner's search under way is not one it makes");
    // Revisions name contents within one process: a search that goes on is put on the terrain's
    // new revision, one that starts again on a revision no terrain has.
    links.afterReading.push_back([&links, s, searches, expanded, terrain] {
        // The terrain is another component whose state may be read after this one, so its grid is
        // looked up only in this callback, by the terrain's address.
        const auto read = links.readStates.find(terrain.get());
        if (read == links.readStates.end() || !read->second) StateReader::fail("the units' terrain has no state");
        const TerrainGrid::Saved& grid = Heightmap::savedGrid(*read->second);
        for (std::size_t r = 0; r < searches.size(); ++r) {
            // A request not begun matches neither line and keeps the revision it was created with.
            if (searches[r] == SearchState::current) s->requests[r].revision = grid.navigationRevision;
            if (searches[r] == SearchState::stale) s->requests[r].revision = TerrainGrid::newNavigationRevision();
        }
        // restore() compares this with the planner's own revision and drops the grid it holds when
        // the two differ.
        s->gridRevision = 0;
        if (expanded < 0) return;
        const NavigationGrid navigation(grid.nbVertices - 1, grid.navigation);
        // Begins the search again from the written request, with the saved node budget set first.
        // The first request exists here, since a count of 0 or more was accepted only with a
        // current one.
        Pathfinder& search = s->search.emplace();
        search.nodeBudget = s->nodeBudget;
        const Request& front = s->requests.front();
        if (front.group) search.beginGroup(navigation, front.starts, front.goal, front.places);
        else search.beginPath(navigation, front.starts.front(), front.goal);
        // Runs the search again for the written number of nodes. At a count of 120 it has to stop
        // at exactly 120 with work left: had it finished by then, or run out earlier, the saved
        // search could not have been under way at that point.
        const bool over = search.advance(navigation, expanded);
        if (over || search.expandedNodes() != expanded) StateReader::fail("the path planner's search under way cannot be done again");
    });
    return s;
}
