// FogOfWar: the window component that keeps, for one side (a set of observer unit types), which
// cells of the terrain are unexplored, explored or visible, hides the other units outside the
// visible cells and darkens the ground it has not seen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "core/component.h"
#include "graphics/texture.h"

class Unit;
class UnitManager;

// A cell is visible while some point of it lies within the lineOfSight of an observer, as a unit
// there would be seen by getVisibleUnits; explored once it has been visible. The state is brought
// up to date at the end of each simulation step (the fog comes after its unit manager in the
// window's order), and then only for observers whose position or line of sight changed: each
// observer's disc of the last update is kept, in the manager's order, with a count per cell of
// the discs covering it, so that a move takes its old disc away and puts its new one in.
class FogOfWar : public Component {
public:
    enum CellState : std::uint8_t { unexplored = 0, explored = 1, visible = 2 };

    // What an observer saw at the last update: its position and line of sight.
    struct Disc {
        glm::vec2 centre{0.0f, 0.0f};
        float radius = 0.0f;
        bool operator==(const Disc& other) const;
    };

    // Made through create, which links the fog to its manager.
    FogOfWar(std::shared_ptr<Window> window, std::shared_ptr<UnitManager> unitManager, std::vector<int> observerTypes);
    // The fog of the units of `unitManager` for the side of `observerTypes`, seeing at once what
    // the observers see now. std::invalid_argument "Invalid UnitManager object" for an empty
    // manager; the manager's drawing and picking ask this fog from then on (the last one made).
    static std::shared_ptr<FogOfWar> create(std::shared_ptr<Window> window, std::shared_ptr<UnitManager> unitManager,
                                            std::vector<int> observerTypes);

    void updateSimulation(int msSimulationStep) override;
    // Uploads the cells that changed into the shade texture the terrain samples.
    void update(int msElapsed, Camera* camera) override;
    void deleteElement() override;
    // The settings, the cells and the observers' discs.
    void hashState(StateHasher& hasher) const override;
    std::shared_ptr<ComponentState> saveState() const override;
    // Refuses a snapshot of a fog over another number of cells.
    void checkState(const ComponentState* state) const override;
    void restoreState(const ComponentState* state) override;
    void writeState(const ComponentState& state, StateWriter& out, StateLinks& links) const override;
    std::shared_ptr<ComponentState> readState(StateReader& in, StateLinks& links) const override;

    // --- Queries (of the state as of the last update) ---
    // The state of the cell holding `pos`; unexplored outside the terrain or for a non-finite
    // position.
    CellState cellStateAt(glm::vec2 pos) const;
    bool isVisible(glm::vec2 pos) const { return cellStateAt(pos) == visible; }
    bool isExplored(glm::vec2 pos) const { return cellStateAt(pos) != unexplored; }
    // Whether the fog keeps `unit` from being drawn and picked: enabled, the unit not of an
    // observer type and not in a visible cell.
    bool hidesUnit(const Unit& unit) const;
    // Every cell's CellState, x-major (cell (x, y) is element x * ny + y).
    const std::vector<std::uint8_t>& getCells() const { return cells; }
    glm::ivec2 getNbCells() const { return nbCells; }

    // --- Changes ---
    // Every cell explored.
    void reveal();
    // Forgets what was explored: only the cells visible now stay explored.
    void reset();
    const std::vector<int>& getObserverTypes() const { return observerTypes; }
    // Takes effect at the next step; a type listed twice counts once.
    void setObserverTypes(std::vector<int> types);

    // When false, nothing is hidden or darkened; the cells are still kept up to date.
    bool enabled = true;
    std::shared_ptr<UnitManager> unitManager;

    // Cells stamped or cleared by the updates since construction: what tells that an update
    // where nothing moved costs nothing.
    std::uint64_t getStampedCells() const { return stampedCells; }
    // Changes whenever a cell's state changes: what a picture of the cells (the minimap's)
    // compares to know it is still current. Not part of the state.
    std::uint64_t getRevision() const { return revision; }

private:
    bool isObserverType(int type) const;
    // Lays the cells out anew (all unexplored) when the terrain's size is not theirs.
    void followTerrainSize();
    // Adds (+1) or takes away (-1) one disc's cover; cells that start or stop being covered
    // change state.
    void stamp(const Disc& disc, int delta);
    // The cells [low, high] of a disc, clipped to the grid; false for one that covers none.
    bool discCells(const Disc& disc, glm::ivec2& low, glm::ivec2& high) const;
    void markChanged(glm::ivec2 low, glm::ivec2 high);
    void markAllChanged() { markChanged(glm::ivec2(0), nbCells - 1); }
    // The coverage counts from the discs alone, the cells left as they are.
    void recount();
    void uploadShade();

    std::vector<int> observerTypes;
    glm::ivec2 nbCells{0, 0};
    std::vector<std::uint8_t> cells;
    std::vector<std::uint32_t> coverage;
    std::vector<Disc> discs;
    std::uint64_t stampedCells = 0;
    std::uint64_t revision = 0;
    // The cells changed since the last upload, as an inclusive box; empty when low > high.
    glm::ivec2 changedLow{0, 0}, changedHigh{-1, -1};
    // What the terrain samples (none in a windowless window), and the bytes it is filled from.
    std::shared_ptr<Texture> shadeTexture;
    std::vector<std::uint8_t> shadeRow;
};
