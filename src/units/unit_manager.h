// UnitManager: the window component that owns the units of one terrain, steps them, tells them
// what they see, turns them to the camera and draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "core/component.h"
#include "core/manager.h"
#include "graphics/gl_object.h"
#include "graphics/program.h"
#include "terrain/heightmap.h"
#include "units/formation.h"
#include "units/path_planner.h"
#include "units/pathfinding.h"
#include "units/unit.h"
#include "units/unit_sounds.h"
#include "units/visibility_grid.h"

// How many units ahead the walks over all units ask for the memory of the unit they will reach:
// enough to cover the memory's latency, few enough that the lines are still cached on arrival.
constexpr std::size_t unitsPrefetchedAhead = 8;

struct VisibilityEntry {
    // The unit types that units of this type see.
    std::vector<int> visibleTypes;
    // The largest lineOfSight among the units of this type, 0 if none: the grid's cell size.
    float maxLineOfSight = 0.0f;
    // The lineOfSight a unit gets when its type is set to this type.
    float defaultLineOfSight = 0.0f;
    // The units of visibleTypes by cell.
    VisibilityGrid grid;
};

class FogOfWar;
class UnitManager;

// Where each live unit of a manager stands in the manager's order (Manager::forEachInOrder):
// how a state hash names the unit another one follows, or a selected one, the same in every
// process. Built once per hash; it allocates only while the lists have holes.
class UnitStateOrder {
public:
    explicit UnitStateOrder(const UnitManager& manager);
    // -1 for a unit that is deleted or not one of the manager's.
    std::int64_t indexOf(const Unit& unit) const;

private:
    const UnitManager& manager;
    std::weak_ptr<const ManagerBase> owner;
    std::size_t liveRegistered = 0;
    // The live units before each slot, for a list with holes; empty for one without.
    std::vector<std::size_t> registeredRanks, pendingRanks;
};

class UnitManager : public Component, public Manager<Unit> {
public:
    // std::invalid_argument "Invalid Heightmap object" for an empty terrain; the errors of
    // programs and OpenGL objects when the drawing cannot be set up.
    UnitManager(std::shared_ptr<Window> window, std::shared_ptr<Heightmap> heightmap);

    // Loads what the manager's units need of the asset, if it is not loaded yet: its layers and
    // their texture array, or only the layers for a windowless window, which draws nothing.
    void loadAsset(UnitAsset& asset) const;

    void updateSimulation(int msSimulationStep) override;
    void update(int msElapsed, Camera* camera) override;
    void render(Camera* camera) override;
    void prepareScreenQueries(Camera& camera) override;
    void renderSceneDepth(Camera& camera) override;
    // Its settings (size factor, wrapping, visibility table by type, path budgets), the path
    // planner's queue, and every unit in order (see Unit::hashState).
    void hashState(StateHasher& hasher) const override;
    // What hashState covers (unit_snapshot.cpp): the settings, the visibility table, the
    // planner's queue and every unit by reference with its fields (Unit::save). A restore puts
    // back the units of the snapshot in their order (deleted ones live again) and deletes those
    // made since, then rebuilds the grids from the units they held.
    std::shared_ptr<ComponentState> saveState() const override;
    void restoreState(const ComponentState* state) override;
    // The same as bytes (unit_state_bytes.cpp): units, the units they follow and the planner's
    // waiting units by number, assets through the links' table, callables through their slots.
    void writeState(const ComponentState& state, StateWriter& out, StateLinks& links) const override;
    std::shared_ptr<ComponentState> readState(StateReader& in, StateLinks& links) const override;

    // --- Visibility ---
    // std::out_of_range for a type without an entry; std::invalid_argument for a non-finite
    // position or line of sight.
    UnitVector getVisibleUnits(glm::vec2 position, int type, float lineOfSight);
    std::vector<int> getVisibleTypes(int type) const;
    void setVisibleTypes(int type, std::vector<int> visibleTypes, float lineOfSight);
    void rebuildVisibility();
    // From a list of the units that is current (taken after the last change to it).
    void rebuildVisibility(UnitVector units);
    void insertIntoGrids(const std::shared_ptr<Unit>& unit);
    // The lineOfSight units of a type start with: the type's default, or 0 without an entry.
    float defaultLineOfSight(int type) const;

    // --- Paths ---
    // A path over the terrain's navigable cells (see PathResult); std::invalid_argument for
    // non-finite points.
    PathResult findPath(glm::vec2 start, glm::vec2 goal);
    // Sends every unit of the list (deleted ones skipped) to the goal as one group: one shared
    // search, arrival points spread around the goal (Pathfinder::planGroup), planned by the
    // planner within its step budget. std::invalid_argument, before any unit moves, for a
    // non-finite goal or a unit of another manager; std::runtime_error once this manager is
    // deleted.
    //
    // In a line or a box, each unit goes to its own place in the formation (planFormation), on
    // the group's one shared search with those places (Pathfinder::beginGroup), and the members
    // march at the pace of the slowest of them that walks (paceFormations) until each stops on
    // its place, facing the formation's heading.
    // std::invalid_argument too for a spacing that is not finite or below 1.
    void moveUnitsTo(const UnitVector& units, glm::vec2 goal, Formation formation = Formation::crowd,
                     float spacing = defaultFormationSpacing);
    static constexpr float defaultFormationSpacing = 2.0f;
    // Whether a unit at start can walk to the goal itself (NavigationRegions::connects), from the
    // navigation as it is now; std::invalid_argument for non-finite points.
    bool isReachable(glm::vec2 start, glm::vec2 goal);
    // Both std::invalid_argument unless > 0.
    void setPathNodeBudget(int nodes);
    void setPathStepBudget(int nodes);

    void setHeightmap(std::shared_ptr<Heightmap> newHeightmap);
    const std::shared_ptr<Heightmap>& getHeightmap() const { return heightmap; }
    void setBaseUnitSizeFactor(float factor);

    // --- Drawing ---
    // The angle, in degrees, from +x to the horizontal direction pointing from the scene back to
    // the camera; `fallback` for a direction without horizontal part (looking straight up or
    // down) or not finite.
    static float cameraAngle(glm::vec3 direction, float fallback);
    // `up` stands in for a direction without horizontal part; `fallbackAngle` (degrees) for an
    // up vector without one either.
    static glm::mat4 billboardMatrix(glm::vec3 direction, glm::vec3 up, float fallbackAngle);
    glm::mat4 billboardMatrix(const Camera& camera) const;
    // `translucentOnly` leaves out the batches of assets opaque throughout.
    void drawBatches(bool translucentOnly);

    std::unordered_map<int, VisibilityEntry> visibilityTable;
    std::unordered_map<int, std::vector<int>> observersOfType;
    std::shared_ptr<Heightmap> heightmap;
    float baseUnitSizeFactor = 1.0f;
    bool unitsCanWrapAroundWorld = false;
    // The formations on the march, each with the units sent in it (those that left it since are
    // dropped at the next step); formations are numbered from 1 by lastFormation.
    struct March {
        std::uint64_t ticket;
        std::vector<std::weak_ptr<Unit>> members;
    };
    std::vector<March> marches;
    std::uint64_t lastFormation = 0;
    // Gives every member of a march the speed of its slowest member on a path (members standing,
    // waiting for a plan or at speed 0 set no pace), and forgets the marches no unit is in.
    void paceFormations();
    // The marches from the units that are in one, after a restore.
    void rebuildMarches();
    // findPath's searches; the units' run in the planner.
    Pathfinder pathfinder;
    PathPlanner planner;
    // Nodes expanded by findPath so far (the planner counts its own): what planning has cost,
    // counted in work rather than in time, so that tests and budgets do not depend on the
    // machine.
    std::int64_t pathNodesExpanded = 0;

    // --- Units by id (unit_ids.cpp) ---
    // The id the next adopted unit gets (Unit::getId): ids count up from 0 and are never given
    // twice in the manager's life, except that a restore puts the counter back with the units,
    // so that the match played again from there names its new units as it did the first time.
    std::int64_t nextUnitId = 0;
    // The live unit of this manager with that id (registered or still pending); empty for an id
    // no live unit has: never given, of a deleted unit, or any id of a deleted manager.
    std::shared_ptr<Unit> unitById(std::int64_t id) const;
    // The live units with these ids, in their order (repeats kept); std::out_of_range "No unit
    // with id N in this manager" for the first id unitById finds nothing for, and
    // std::runtime_error "This unit manager is deleted" once it is.
    UnitVector unitsByIds(const std::vector<std::int64_t>& ids) const;
    // Orders by id, checked whole before the first unit takes its order (the manager not deleted,
    // then lengths: std::out_of_range "Wrong size of argument, expected size N" when a second
    // list's length differs from the ids'; then the ids, then finite goals), then given in the list's order exactly as the unit's own
    // method would give them one by one. An error a unit's delegate raises meanwhile leaves the
    // units before it with their order.
    // Unit::moveTo for each unit; std::invalid_argument "Goal i must have finite coordinates".
    void moveUnitsByIdTo(const std::vector<std::int64_t>& ids, const std::vector<glm::vec2>& goals);
    // Unit::setTarget(unit) for each; a target id of -1 clears the target.
    void setTargetsById(const std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& targetIds);
    // Unit::stopMoving for each.
    void stopById(const std::vector<std::int64_t>& ids);

    int quadCount = 0;
    float elementNearPlane = 2.0f;
    std::vector<float> vertexData;
    // What the units are drawn with; none for a windowless window, which draws nothing.
    // The program is made by a constructor, not a member initializer: clang cannot use a nested
    // struct's member initializers before the enclosing class is complete (std::optional asks).
    struct DrawingObjects {
        DrawingObjects() : program("unit.vert", "unit.frag") {}
        Program program;
        VertexArrayObject vao;
        VertexBufferObject vbo;
        IndexBufferObject ibo;
    };
    std::optional<DrawingObjects> drawing;
    // The asset of each batch: its texture array is read when the batch is drawn, so an asset
    // reloaded between the update and the drawing never leaves a dangling texture behind.
    std::vector<std::shared_ptr<UnitAsset>> batchAssets;
    std::vector<int> batchSizes;

    // The camera angle of the last frame: what units keep facing while the camera looks
    // straight down.
    float lastCameraAngle = 0.0f;
    // The projection of the last frame update, for the units' screen rectangles.
    glm::mat4 lastViewProjection{1.0f};
    glm::mat4 lastBillboard{1.0f};
    // Whether a frame update with a camera has set the two matrices above.
    bool hasProjection = false;
    // Wall time of the last frame update's buffer upload, in seconds: the driver's share of the
    // update, which benchmarks separate from the engine's own work.
    double lastUploadSeconds = 0.0;
    // False sends every batch through the blended pass: the reference drawing that skipping the
    // opaque assets must reproduce.
    bool skipOpaqueAssetsWhenBlending = true;
    // The units' playing sounds, placed anew in every frame update (never in a step).
    UnitSounds sounds;

    // The fog of war over these units (the last one made for them), held weakly: the drawing
    // and the picks leave out the units it hides (fog_of_war.cpp).
    void setFogOfWar(const std::shared_ptr<FogOfWar>& fog);
    std::shared_ptr<FogOfWar> getFogOfWar() const { return fogOfWar.lock(); }
    // The fog when it hides anything (alive, not deleted, enabled); null otherwise. Cheap enough
    // for a call per unit: no reference count is taken.
    const FogOfWar* activeFog() const;
    bool isHiddenByFog(const Unit& unit) const;

private:
    void requireNotDeleted() const;
    // A new unit enters the grids of the types that see it, or rebuilds them when it sees
    // farther than its type did.
    void onAdopted(const std::shared_ptr<Unit>& unit) override;

    struct TypeSlot {
        int type;
        VisibilityEntry* entry;
        std::vector<VisibilityGrid*> observerGrids;
    };
    // The flat view of visibilityTable and observersOfType the per-unit loops read: unit types
    // are few, and a short linear search beats hashing every unit.
    const TypeSlot* findSlot(int type) const;
    void rebuildTypeSlots();
    void rebuildVisibility(std::shared_ptr<UnitVector> units);
    void fillGrids(std::shared_ptr<UnitVector> units);
    void uploadQuads();

    std::vector<TypeSlot> typeSlots;
    // The type and position of every unit of a rebuild, read once from the units: the grids are
    // filled from this dense copy rather than from a second walk over the heap.
    struct GridSample {
        int type;
        glm::vec2 position;
    };
    std::vector<GridSample> gridSamples;
    // The units the grids index: the list of the last rebuild, then the units inserted since.
    // Holding them keeps every unit a grid names alive until the next rebuild. Shared with the
    // simulation step, which walks it when it is still the current list instead of copying
    // 100 000 references; an insertion while it is shared copies it first.
    std::shared_ptr<UnitVector> gridUnits = std::make_shared<UnitVector>();
    // Indices of the quads drawn so far: they depend on the count alone, so they are uploaded
    // again only when the count grows.
    std::vector<unsigned int> indexData;
    std::size_t uploadedIndexQuads = 0;
    // The fog and its address, valid while the fog is not expired.
    std::weak_ptr<FogOfWar> fogOfWar;
    const FogOfWar* fogAddress = nullptr;
    // unitById's index, built at the first look-up and kept up by adoptions; a restore drops
    // it. An entry may name a unit deleted since: a look-up checks the unit it finds.
    mutable std::unordered_map<std::int64_t, std::weak_ptr<Unit>> idIndex;
    mutable bool idIndexBuilt = false;

};
