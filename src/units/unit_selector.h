// UnitSelector: the window component that projects units to the screen every frame, answers
// point picks and rectangle selections, keeps the selected units, and draws their gauges, hit
// boxes, labels and the selection rectangle over the scene.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "core/component.h"
#include "core/screen_labels.h"
#include "units/unit.h"

class HeightmapCamera;
class UnitManager;

class UnitSelector : public Component {
public:
    using UnitFilter = std::function<bool(const std::shared_ptr<Unit>&)>;

    // std::invalid_argument "Invalid UnitManager object" for an empty manager.
    UnitSelector(std::shared_ptr<Window> window, std::shared_ptr<UnitManager> unitManager);

    void update(int msElapsed, Camera* camera) override;
    void render(Camera* camera) override;
    void prepareScreenQueries(Camera& camera) override;
    // The selected units, by their place in the manager's order (-1 for one gone or deleted).
    void hashState(StateHasher& hasher) const override;
    // The selection, in order.
    std::shared_ptr<ComponentState> saveState() const override;
    void restoreState(const ComponentState* state) override;
    void writeState(const ComponentState& state, StateWriter& out, StateLinks& links) const override;
    std::shared_ptr<ComponentState> readState(StateReader& in, StateLinks& links) const override;

    std::shared_ptr<Unit> getSelectableUnit(glm::ivec2 point, float maxDistance);
    // An empty filter accepts every unit.
    void select(glm::ivec4 rect, bool add, const UnitFilter& filter = nullptr);
    void clearSelection() { selection.clear(); }
    bool isSelectionEmpty();
    void addToSelection(const std::shared_ptr<Unit>& unit);
    void removeFromSelection(const std::shared_ptr<Unit>& unit);
    void deleteOneInSelection();
    void goBackToSelection(HeightmapCamera& camera);
    // Sends every selected unit straight at the target (setTarget), each on its own.
    void moveSelection(glm::vec2 target);
    // Sends the selection as one group along planned paths: one shared search, arrival points
    // spread around the goal (UnitManager::moveUnitsTo, with its errors).
    void moveSelectionTo(glm::vec2 goal);
    UnitVector getSelection();

    // Whether a selection entry stays: its unit lives, is not deleted and is still selectable.
    // Whether displayAllGauges shows the gauge of `unit` when it is not selected.
    bool showsUnselectedGauge(const Unit& unit) const;
    static bool staysSelected(const std::weak_ptr<Unit>& entry);
    // Drops the entries that do not stay, keeping the order.
    void cleanSelection();
    void projectUnits(Camera& camera);

    // Strict overlap of two (x, y, w, h) rectangles, either of which may have negative sizes.
    static bool overlaps(glm::ivec4 a, glm::ivec4 b);
    struct GaugePlacement {
        glm::ivec4 fill;
        glm::ivec4 outline;
        // Where a label goes below the gauge: its bottom-centre.
        glm::ivec2 below;
    };
    // The gauge of a unit whose anchor point is `anchor`, filled to `percentage` of its width.
    static GaugePlacement placeGauge(glm::ivec2 anchor, glm::ivec2 gaugeSize, float percentage);
    // The rectangle with non-negative sizes covering the same pixels.
    static glm::ivec4 madePositive(glm::ivec4 r);

    std::shared_ptr<UnitManager> unitManager;
    // The labels of the selected units, handed out by the window's label display when first needed.
    std::shared_ptr<ScreenLabels> inGameText;
    glm::ivec4 selectionRectangle{-1, -1, -1, -1};
    // Vec4 keys hashed by their bytes: a few distinct gauge colours per frame.
    struct ColorHash {
        std::size_t operator()(const glm::vec4& c) const;
    };
    std::unordered_map<glm::vec4, std::vector<glm::ivec4>, ColorHash> gaugeFills;
    std::vector<glm::ivec4> gaugeOutlines;
    std::vector<glm::ivec4> hitboxes;
    glm::ivec2 gaugeSize{20, 4};
    bool displayUnitSelectionHitboxes = false;
    bool displaySelectionRectangle = false;
    // Gauges of every unit that shows one (shouldDisplayGauge), selectable or not, besides the
    // selected units' gauges; labels stay on the selected units.
    bool displayAllGauges = false;
    std::vector<std::weak_ptr<Unit>> selection;

private:
    // Whether a unit can be picked or rectangle-selected: not deleted, selectable, and not so
    // near the camera of the last projection that its quad is cut by the near plane.
    bool isPickable(const Unit& unit) const;
    bool isBeyondNearPlane(const Unit& unit) const;
    // The point above a unit where its gauge hangs: its anchor at the height of its asset's
    // tallest sprite.
    glm::ivec2 overlayAnchor(const Unit& unit, glm::ivec2 windowSize) const;
    // Adds the gauge anchored at `anchor` and returns the point below it.
    glm::ivec2 addGauge(const Unit& unit, glm::ivec2 anchor);
    void addOverlays(Unit& unit, glm::ivec2 windowSize);
    void addUnselectedGauges(glm::ivec2 windowSize);
    ScreenLabels& labels();
    // Brings the projection up to date for a pick or a selection (see ScreenQueries) and gives
    // the window's size, (0, 0) without an open window.
    glm::ivec2 prepareQuery();

    bool hasProjected = false;
    glm::vec3 lastCameraPosition{0.0f};
};
