// Snapshots as scripts hold them, in memory or as bytes, and their conversions: a snapshot's
// bytes are the engine's state (Window::writeState) with the script's side pickled beside it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/state_file.h"
#include "core/window.h"
#include "script/registration.h"

// A window's snapshot: either taken in memory (the engine's state, the script's own state and a
// copy of the attributes of each element object a script subclassed, all by reference), or read
// from bytes (a parsed file, turned into objects only when it is restored into a window).
struct ScriptSnapshot {
    std::shared_ptr<const WindowState> state;
    py::object scriptState;
    std::vector<std::pair<py::object, py::dict>> attributes;

    std::optional<StateFile> file;

    std::int64_t step() const { return state ? state->simulationStep : file->step; }
    std::int64_t simulationTime() const { return state ? state->simulationTime : file->simulationTime; }
    std::uint64_t stateHash() const { return state ? state->stateHash : file->stateHash; }
};

std::shared_ptr<ScriptSnapshot> takeSnapshot(const Window& window, py::object scriptState);
// Restores either kind; returns the script state.
py::object restoreSnapshot(Window& window, const ScriptSnapshot& snapshot);

// The bytes of a snapshot. ValueError naming what holds a callable or an object that cannot be
// saved, and then nothing is made.
py::bytes snapshotToBytes(const ScriptSnapshot& snapshot);
std::string snapshotBytes(const ScriptSnapshot& snapshot);
// A snapshot read from bytes, checked as a whole (header, size, checksum) but not yet made into
// objects; ValueError "<prefix><reason>" for bytes that are not one.
std::shared_ptr<ScriptSnapshot> snapshotFromBytes(const std::string& bytes, const std::string& errorPrefix);
