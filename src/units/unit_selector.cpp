// UnitSelector: projection, picking, selection and the selection overlays.
#include "units/unit_selector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_set>

#include "core/window.h"
#include "graphics/camera.h"
#include "graphics/colored_rectangles.h"
#include "terrain/heightmap_camera.h"
#include "units/unit_manager.h"
#include "units/unit_math.h"

namespace {

const glm::vec4 hitboxColor(0.0f, 0.0f, 1.0f, 1.0f);
const glm::vec4 outlineColor(0.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 selectionRectangleColor(1.0f, 1.0f, 1.0f, 1.0f);

// An empty list returns before any drawing object is made.
void drawRectangles(const std::vector<glm::ivec4>& rectangles, glm::ivec2 viewport, bool filled, glm::vec4 color) {
    if (rectangles.empty()) return;
    ColoredRectangles(rectangles, viewport, filled, color).render();
}

// Bounds of one axis of a rectangle whose size may be negative, in 64 bits: x + w of two 32-bit
// values does not always fit 32 bits.
std::int64_t low(std::int32_t x, std::int32_t w) { return std::min<std::int64_t>(x, std::int64_t(x) + w); }
// With a negative size the position is the upper bound: x = 10, w = -4 spans 6 to 10.
std::int64_t high(std::int32_t x, std::int32_t w) { return std::max<std::int64_t>(x, std::int64_t(x) + w); }

// Distance from a point to the rectangle along one axis; 0 inside.
double axisDistance(int p, std::int32_t x, std::int32_t w) {
    // For a span of 10 to 30, p = 35 gives 5 and p = 4 gives -6. The sign does not matter to the
    // caller, which passes both axes to hypot.
    const std::int64_t clamped = std::clamp<std::int64_t>(p, low(x, w), high(x, w));
    return static_cast<double>(p - clamped);
}

}  // namespace

// Combines the bit patterns of the four components. Mixing in the shifted seed makes the result
// depend on their order, so that colours with swapped channels tend to hash apart.
std::size_t UnitSelector::ColorHash::operator()(const glm::vec4& c) const {
    std::size_t seed = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &c[i], sizeof bits);
        seed ^= std::hash<std::uint32_t>()(bits) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    }
    return seed;
}

UnitSelector::UnitSelector(std::shared_ptr<Window> window, std::shared_ptr<UnitManager> manager)
    : Component(std::move(window)), unitManager(std::move(manager)) {
    // The member is tested because the parameter has been moved from. The other methods rely on
    // this check and use the manager without testing it.
    if (!unitManager) throw std::invalid_argument("Invalid UnitManager object");
}

// The comparisons are strict, so rectangles that only share an edge, such as 0 to 10 and 10 to 20,
// do not overlap. A rectangle of zero size strictly inside another does, which lets a plain click
// select.
bool UnitSelector::overlaps(glm::ivec4 a, glm::ivec4 b) {
    return low(a.x, a.z) < high(b.x, b.z) && low(b.x, b.z) < high(a.x, a.z) && low(a.y, a.w) < high(b.y, b.w) &&
           low(b.y, b.w) < high(a.y, a.w);
}

glm::ivec4 UnitSelector::madePositive(glm::ivec4 r) {
    // The smallest 32-bit size has no positive counterpart: it saturates.
    auto flip = [](std::int32_t& position, std::int32_t& size) {
        if (size > 0) return;
        // Position 10 with size -4 becomes position 6 with size 4. The position has to be computed
        // first, while the size still has its sign.
        position = unit_math::saturatedInt(std::int64_t(position) + size);
        size = unit_math::saturatedInt(-std::int64_t(size));
    };
    flip(r.x, r.z);
    flip(r.y, r.w);
    return r;
}

// The condition shared by projection, rectangle selection and point picking. It depends on the
// camera position stored by the last projection.
bool UnitSelector::isPickable(const Unit& unit) const {
    return !unit.isDeleted() && unit.canBeSelected && isBeyondNearPlane(unit) && !unitManager->isHiddenByFog(unit);
}

bool UnitSelector::isBeyondNearPlane(const Unit& unit) const {
    // Before the first projection there is no camera position to measure from, so no unit is ruled
    // out.
    if (!hasProjected) return true;
    const glm::vec3 feet(unit.position, unit.terrainHeight);
    // Measured as a distance from the camera to the unit's feet, not as a depth along the view.
    return glm::distance(feet, lastCameraPosition) > unitManager->elementNearPlane;
}

// Unlike isPickable this does not ask for canBeSelected: a unit that cannot be selected may still
// show its gauge.
bool UnitSelector::showsUnselectedGauge(const Unit& unit) const {
    // A unit the fog hides is not drawn, and its gauge would tell where it stands.
    return unit.shouldDisplayGauge && !unit.isDeleted() && isBeyondNearPlane(unit) && !unitManager->isHiddenByFog(unit);
}

// Fog and the near plane are left out on purpose of this test: a selected unit that goes out of
// sight stays selected, while one that is destroyed, deleted or made unselectable is dropped.
bool UnitSelector::staysSelected(const std::weak_ptr<Unit>& entry) {
    const auto unit = entry.lock();
    return unit && !unit->isDeleted() && unit->canBeSelected;
}

void UnitSelector::cleanSelection() {
    // remove_if keeps the order of the remaining entries, and deleteOneInSelection takes the
    // first.
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [](const std::weak_ptr<Unit>& entry) { return !staysSelected(entry); }),
                    selection.end());
}

void UnitSelector::projectUnits(Camera& camera) {
    const glm::mat4 billboard = unitManager->billboardMatrix(camera);
    const glm::mat4 viewProjection = camera.getViewProjectionMatrix();
    // Stored before the loop, because isPickable and showsUnselectedGauge compare each unit with
    // this position.
    lastCameraPosition = camera.currentPosition;
    hasProjected = true;
    // Script code cannot run during the projection: the manager's list is walked in place.
    unitManager->refreshElements();
    for (const auto& element : unitManager->elements) {
        Unit& unit = *element;
        const bool showsGauge = displayAllGauges && showsUnselectedGauge(unit);
        // Units needed neither for picking nor for a gauge get zeroed corners, so none keeps a
        // rectangle from an earlier camera position.
        if (isPickable(unit) || showsGauge)
            unit.projectScreenCorners(viewProjection, billboard);
        else
            std::fill(std::begin(unit.screenCorners), std::end(unit.screenCorners), glm::vec3(0.0f));
    }
}

// Refreshes the screen corners alone; the overlay lists stay as the last update built them.
void UnitSelector::prepareScreenQueries(Camera& camera) { projectUnits(camera); }

void UnitSelector::update(int, Camera* camera) {
    // Without a camera the corners of the last projection are kept.
    if (camera) projectUnits(*camera);
    cleanSelection();
    // The lists are emptied before the screen check below, so a window that has lost its screen
    // leaves no old overlays to draw.
    if (inGameText) inGameText->texts.clear();
    gaugeFills.clear();
    gaugeOutlines.clear();
    hitboxes.clear();
    const auto window = getWindow();
    if (!window || !window->hasScreen()) return;
    const glm::ivec2 windowSize = window->getWindowSize();
    // Copies of the references: the label display's first list is made on the way.
    const auto selected = selection;
    for (const auto& entry : selected) {
        if (auto unit = entry.lock()) addOverlays(*unit, windowSize);
    }
    if (displayAllGauges) addUnselectedGauges(windowSize);
}

void UnitSelector::addUnselectedGauges(glm::ivec2 windowSize) {
    // Selected units already got their gauge from addOverlays; the set avoids a second one without
    // searching the selection for every unit.
    std::unordered_set<const Unit*> selected;
    for (const auto& entry : selection) {
        if (auto unit = entry.lock()) selected.insert(unit.get());
    }
    // No script runs while gauges are placed: the manager's list, without the holes deletions
    // left in it, is walked in place.
    unitManager->refreshElements();
    for (const auto& element : unitManager->elements) {
        const Unit& unit = *element;
        if (!showsUnselectedGauge(unit) || selected.count(&unit)) continue;
        addGauge(unit, overlayAnchor(unit, windowSize));
    }
}

// For anchor (100, 80), size (40, 6) and 50 percent, the gauge starts at (80, 70), its fill is 20
// wide and the point below is (100, 86). That point is counted from the anchor, not from the
// gauge's top.
UnitSelector::GaugePlacement UnitSelector::placeGauge(glm::ivec2 anchor, glm::ivec2 size, float percentage) {
    const int gw = size.x, gh = size.y;
    // A quarter of the gauge's width above the anchor, centred on it.
    const int x = unit_math::saturatedInt(static_cast<double>(anchor.x) - 0.5 * gw);
    const int y = unit_math::saturatedInt(static_cast<double>(anchor.y) - 0.25 * gw);
    // The percentage is not limited to 100, so a larger value makes the fill wider than the
    // outline. NaN gives an empty fill.
    const int filled = unit_math::saturatedInt(static_cast<double>(percentage * static_cast<float>(gw) / 100.0f));
    return {glm::ivec4(x, y, filled, gh), glm::ivec4(x, y, gw, gh), glm::ivec2(anchor.x, unit_math::saturatedInt(std::int64_t(anchor.y) + gh))};
}

glm::ivec2 UnitSelector::overlayAnchor(const Unit& unit, glm::ivec2 windowSize) const {
    const glm::ivec4 r = unit.screenRectFromCorners(windowSize);
    // The point above the ground anchor at the height of the asset's tallest sprite: gauges stay
    // still while the unit animates.
    std::int64_t gx = r.x, gy = r.y;
    const UnitAsset& asset = *unit.asset;
    const auto layer = static_cast<std::size_t>(unit.getCurrentTexture());
    // Without a matching sprite rectangle the corner of the unit's screen rectangle serves as the
    // anchor.
    if (layer < asset.spriteRects.size() && unit.currentSprite >= 0 &&
        static_cast<std::size_t>(unit.currentSprite) < asset.spriteRects[layer].size()) {
        const SpriteRect& s = asset.spriteRects[layer][static_cast<std::size_t>(unit.currentSprite)];
        const float sw = std::abs(static_cast<float>(s.w)), sh = std::abs(static_cast<float>(s.h));
        // Converted before abs, since the smallest 32-bit integer has no positive counterpart.
        const double rw = std::abs(static_cast<double>(r.z)), rh = std::abs(static_cast<double>(r.w));
        // Scales the hotspot from sprite pixels to screen pixels: hotspot 32 in a sprite 64 wide,
        // drawn 128 wide, adds 64. A sprite of zero width is skipped to avoid dividing by it.
        if (sw > 0.0f) gx += unit_math::saturatedInt(static_cast<double>(std::round(static_cast<float>(rw * s.hotspotX) / sw)));
        // With hotspotY 50, maxHotspotY 80 and a sprite 100 high drawn 200 high, this adds -30 *
        // 200 / 100 = -60, so the anchor rises above the rectangle's corner.
        if (sh > 0.0f)
            gy += unit_math::saturatedInt(
                static_cast<double>(std::round(static_cast<float>((static_cast<double>(s.hotspotY) - asset.maxHotspotY) * rh) / sh)));
    }
    return {unit_math::saturatedInt(gx), unit_math::saturatedInt(gy)};
}

glm::ivec2 UnitSelector::addGauge(const Unit& unit, glm::ivec2 anchor) {
    const GaugePlacement gauge = placeGauge(anchor, gaugeSize, unit.displayablePercentageValue);
    gaugeFills[unit.displayableValueColor].push_back(gauge.fill);
    gaugeOutlines.push_back(gauge.outline);
    return gauge.below;
}

void UnitSelector::addOverlays(Unit& unit, glm::ivec2 windowSize) {
    glm::ivec2 anchor = overlayAnchor(unit, windowSize);
    // The gauge comes first because it moves the anchor: text then sits below it, or at the anchor
    // itself when there is no gauge.
    if (unit.shouldDisplayGauge) anchor.y = addGauge(unit, anchor).y;
    if (!unit.displayableText.empty()) labels().texts.push_back(TextEntry{unit.displayableText, anchor, {0.5f, 1.0f}});
    if (displayUnitSelectionHitboxes) hitboxes.push_back(unit.screenRectFromCorners(windowSize));
}

// Looked up on first need and kept, so a window without a label display raises only once a
// selected unit has text to show.
ScreenLabels& UnitSelector::labels() {
    if (inGameText) return *inGameText;
    const auto window = getWindow();
    std::shared_ptr<ScreenLabelDisplay> display;
    if (window) {
        for (const auto& component : window->getElements()) {
            display = std::dynamic_pointer_cast<ScreenLabelDisplay>(component);
            if (display && !component->isDeleted()) break;
            // Forgets a deleted display; otherwise the loop could end with it still held and it
            // would be used.
            display = nullptr;
        }
    }
    if (!display) throw std::runtime_error("No UIManager attached to the window, cannot display in-game text");
    inGameText = display->addScreenLabels();
    return *inGameText;
}

void UnitSelector::render(Camera* camera) {
    if (!camera) return;
    const glm::ivec2 viewport = camera->getViewportSize();
    if (viewport.x <= 0 || viewport.y <= 0) return;
    if (displayUnitSelectionHitboxes) drawRectangles(hitboxes, viewport, false, hitboxColor);
    for (const auto& [color, fills] : gaugeFills) drawRectangles(fills, viewport, true, color);
    // Drawn after the fills so that the outlines stay visible on top of them.
    drawRectangles(gaugeOutlines, viewport, false, outlineColor);
    // A rectangle dragged up or left has negative sizes, which are turned positive for drawing.
    if (displaySelectionRectangle) drawRectangles({madePositive(selectionRectangle)}, viewport, false, selectionRectangleColor);
}

void UnitSelector::select(glm::ivec4 rect, bool add, const UnitFilter& filter) {
    // Brings the projection up to date first, as isPickable and the screen rectangles depend on
    // it.
    const glm::ivec2 windowSize = prepareQuery();
    // Built aside and installed at the end: a filter that raises leaves the selection as it was.
    std::vector<std::weak_ptr<Unit>> result;
    // Without add the result starts empty, so the new units replace the selection.
    if (add) {
        cleanSelection();
        result = selection;
    }
    // Duplicates are looked for among the units selected beforehand, not in the growing result.
    const std::vector<std::weak_ptr<Unit>> current = result;
    auto isCurrent = [&current](const std::shared_ptr<Unit>& unit) {
        return std::any_of(current.begin(), current.end(), [&unit](const std::weak_ptr<Unit>& e) { return e.lock() == unit; });
    };
    for (const auto& unit : unitManager->getElements()) {
        // Only pickable units reach the filter.
        if (!isPickable(*unit) || (filter && !filter(unit))) continue;
        // The filter may have deleted it or cleared its flag.
        if (!isPickable(*unit) || isCurrent(unit)) continue;
        if (overlaps(unit->projectedScreenRect(*unitManager, windowSize), rect)) result.push_back(unit);
    }
    selection = std::move(result);
}

std::shared_ptr<Unit> UnitSelector::getSelectableUnit(glm::ivec2 point, float maxDistance) {
    const glm::ivec2 windowSize = prepareQuery();
    std::shared_ptr<Unit> best;
    double bestDistance = 0.0;
    for (const auto& unit : unitManager->getElements()) {
        if (!isPickable(*unit)) continue;
        const glm::ivec4 r = unit->projectedScreenRect(*unitManager, windowSize);
        const double d = std::hypot(axisDistance(point.x, r.x, r.z), axisDistance(point.y, r.y, r.w));
        // Negated so that a NaN maxDistance finds nothing.
        if (!(d <= maxDistance)) continue;
        // Inside overlapping rectangles each distance is 0, so the smaller depth, the unit nearer
        // to the camera, decides. On a full tie the earlier unit stays.
        if (!best || d < bestDistance || (d == bestDistance && unit->screenCorners[0].z < best->screenCorners[0].z)) {
            best = unit;
            bestDistance = d;
        }
    }
    return best;
}

glm::ivec2 UnitSelector::prepareQuery() {
    const auto window = getWindow();
    // Without a screen there is nothing to project, and callers go on with a zero window size.
    if (!window || !window->hasScreen()) return glm::ivec2(0);
    window->getScreenQueries().bringProjectionUpToDate();
    return window->getWindowSize();
}

bool UnitSelector::isSelectionEmpty() {
    cleanSelection();
    return selection.empty();
}

void UnitSelector::addToSelection(const std::shared_ptr<Unit>& unit) {
    if (!unit) throw std::invalid_argument("Invalid Unit object");
    selection.push_back(unit);
}

void UnitSelector::removeFromSelection(const std::shared_ptr<Unit>& unit) {
    // Removes every entry of the unit. A null pointer matches only expired entries.
    selection.erase(std::remove_if(selection.begin(), selection.end(), [&unit](const std::weak_ptr<Unit>& e) { return e.lock() == unit; }),
                    selection.end());
}

void UnitSelector::deleteOneInSelection() {
    cleanSelection();
    if (selection.empty()) return;
    if (auto unit = selection.front().lock()) unit->deleteElement();
    // Drops the unit just deleted, so the next call takes the one after it.
    cleanSelection();
}

void UnitSelector::goBackToSelection(HeightmapCamera& camera) {
    cleanSelection();
    glm::vec2 sum(0.0f);
    float count = 0.0f;
    for (const auto& entry : selection) {
        if (auto unit = entry.lock()) {
            sum += unit->position;
            count += 1.0f;
        }
    }
    // Returns before the division when no unit is left, and the camera stays where it is.
    if (count == 0.0f) return;
    // setAim2DPosition clamps the mean onto the camera's terrain.
    camera.setAim2DPosition(sum / count);
}

void UnitSelector::moveSelection(glm::vec2 target) {
    // Refused before any unit moves, rather than after the first one.
    unit_math::requireFinite(target, "Target position");
    cleanSelection();
    // The references are copied first: setTarget tells scripts, which may change the selection.
    const auto selected = getSelection();
    // The copied list holds shared pointers, so each unit stays alive until the loop ends even if
    // a script drops it.
    for (const auto& unit : selected) unit->setTarget(target);
}

void UnitSelector::moveSelectionTo(glm::vec2 goal) {
    // A copy: the units' delegates run scripts, which may change the selection.
    unitManager->moveUnitsTo(getSelection(), goal);
}

UnitVector UnitSelector::getSelection() {
    // Dead entries go first; the rest come back in selection order, as owning pointers that
    // callers can hold while scripts run.
    cleanSelection();
    UnitVector units;
    units.reserve(selection.size());
    for (const auto& entry : selection)
        if (auto unit = entry.lock()) units.push_back(unit);
    return units;
}
