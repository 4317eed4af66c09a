// The fog of war as simulation state: its hash, its snapshot in memory and as bytes. The cells
// are history (what was explored), the discs what the next update compares the observers with.
#include <stdexcept>
#include <string>

#include "base/state_bytes.h"
#include "base/state_hasher.h"
#include "units/fog_of_war.h"

namespace {

// Holds no coverage counts, since restoreState has recount derive them from the discs.
struct FogState : ComponentState {
    std::vector<int> observerTypes;
    bool enabled = true;
    glm::ivec2 nbCells{0, 0};
    std::vector<std::uint8_t> cells;
    std::vector<FogOfWar::Disc> discs;
};

std::string cellsText(glm::ivec2 cells) { return std::to_string(cells.x) + " x " + std::to_string(cells.y); }

// Shared by checkState and readState, so a snapshot in memory and one from bytes are refused with
// the same message. Both dimensions must match: 4 x 3 and 3 x 4 each have 12 cells, but the
// x-major order would put them in different places.
void requireSnapshotSize(glm::ivec2 cells, glm::ivec2 saved) {
    if (saved != cells)
        throw std::invalid_argument("The fog of war has " + cellsText(cells) + " cells, the snapshot's " + cellsText(saved) +
                                    ": a snapshot is restored into a fog of its size");
}

}  // namespace

void FogOfWar::hashState(StateHasher& hasher) const {
    hasher.addString("fog of war");
    // The count goes in before the elements, so that the end of one list cannot be taken for the
    // start of what follows.
    hasher.addSize(observerTypes.size());
    for (int type : observerTypes) hasher.addI32(type);
    hasher.addBool(enabled);
    hasher.addI32(nbCells.x);
    hasher.addI32(nbCells.y);
    hasher.addBytes(cells.data(), cells.size());
    hasher.addSize(discs.size());
    for (const Disc& disc : discs) {
        hasher.addFloat(disc.centre.x);
        hasher.addFloat(disc.centre.y);
        hasher.addFloat(disc.radius);
    }
}

std::shared_ptr<ComponentState> FogOfWar::saveState() const {
    auto state = std::make_shared<FogState>();
    state->observerTypes = observerTypes;
    state->enabled = enabled;
    state->nbCells = nbCells;
    state->cells = cells;
    state->discs = discs;
    return state;
}

// `state` must point to a FogState, as the cast is unchecked.
void FogOfWar::checkState(const ComponentState* state) const {
    requireSnapshotSize(nbCells, static_cast<const FogState&>(*state).nbCells);
}

// Leaves nbCells as it is, so the snapshot must already have passed checkState; otherwise the
// cells would not match the grid.
void FogOfWar::restoreState(const ComponentState* state) {
    const auto& saved = static_cast<const FogState&>(*state);
    observerTypes = saved.observerTypes;
    enabled = saved.enabled;
    cells = saved.cells;
    discs = saved.discs;
    // Has to follow the discs' assignment, as it counts from them.
    recount();
}

// Writes from the snapshot, not from the fog's present members. readState must read the fields in
// this same order.
void FogOfWar::writeState(const ComponentState& state, StateWriter& out, StateLinks&) const {
    const auto& saved = static_cast<const FogState&>(state);
    out.i32(saved.nbCells.x);
    out.i32(saved.nbCells.y);
    out.values(saved.observerTypes);
    out.boolean(saved.enabled);
    out.values(saved.cells);
    out.values(saved.discs);
}

std::shared_ptr<ComponentState> FogOfWar::readState(StateReader& in, StateLinks&) const {
    auto state = std::make_shared<FogState>();
    state->nbCells.x = in.i32();
    state->nbCells.y = in.i32();
    // Checked before the lists are read, so a snapshot of another size is refused early.
    requireSnapshotSize(nbCells, state->nbCells);
    state->observerTypes = in.values<int>();
    state->enabled = in.boolean();
    state->cells = in.values<std::uint8_t>();
    // The list has a length of its own, which the matching dimensions above do not vouch for.
    if (state->cells.size() != cells.size()) StateReader::fail("The fog of war's cells are not of its size");
    for (std::uint8_t cell : state->cells) {
        // The states run from 0 to 2 and the byte is unsigned, so only 3 and above need refusing.
        if (cell > visible) StateReader::fail("A cell of the fog of war has an unknown state");
    }
    state->discs = in.values<Disc>();
    return state;
}
