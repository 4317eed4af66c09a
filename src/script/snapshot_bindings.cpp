// Script class Snapshot, and Window_.snapshot and Window_.restore.
#include <utility>
#include <vector>

#include "core/window.h"
#include "script/registration.h"
#include "units/unit_manager.h"

namespace {

// A window's snapshot as scripts hold it: the engine's state, the script's own state and a copy of
// the attributes of each element object a script subclassed, all in memory.
struct ScriptSnapshot {
    std::shared_ptr<const WindowState> state;
    py::object scriptState;
    std::vector<std::pair<py::object, py::dict>> attributes;
};

// The script object of an element a script created, and a shallow copy of its attributes when
// it has any (a script subclass).
void keepAttributes(const ManagedElement& element, ScriptSnapshot& snapshot) {
    if (!element.scriptHandle) return;
    auto object = py::reinterpret_borrow<py::object>(static_cast<PyObject*>(element.scriptHandle.get()));
    py::object attributes = py::getattr(object, "__dict__", py::none());
    if (!py::isinstance<py::dict>(attributes)) return;
    // A new dict: copying a py::dict copies the reference only.
    PyObject* copy = PyDict_Copy(attributes.ptr());
    if (!copy) throw py::error_already_set();
    snapshot.attributes.emplace_back(object, py::reinterpret_steal<py::dict>(copy));
}

std::shared_ptr<ScriptSnapshot> takeSnapshot(const Window& window, py::object scriptState) {
    auto snapshot = std::make_shared<ScriptSnapshot>();
    snapshot->state = window.saveState();
    snapshot->scriptState = std::move(scriptState);
    for (const auto& component : snapshot->state->components) {
        keepAttributes(*component, *snapshot);
        if (const auto* units = dynamic_cast<const UnitManager*>(component.get()))
            units->forEachInOrder([&snapshot](const Unit& unit) { keepAttributes(unit, *snapshot); });
    }
    return snapshot;
}

py::object restoreSnapshot(Window& window, const ScriptSnapshot& snapshot) {
    window.restoreState(*snapshot.state);
    for (const auto& [object, attributes] : snapshot.attributes) {
        py::dict current = object.attr("__dict__");
        current.clear();
        for (const auto& [name, value] : attributes) current[name] = value;
    }
    return snapshot.scriptState;
}

}  // namespace

void registerSnapshots(py::module_& m) {
    py::class_<ScriptSnapshot, std::shared_ptr<ScriptSnapshot>>(
        m, "Snapshot",
        "The whole simulation state of a window at one moment, kept in memory: made by Window_.snapshot()\n"
        "and put back by Window_.restore(). It holds the simulated time and steps, the engine's random\n"
        "generator, the terrain's grid, every unit with all its simulated values (its asset, target,\n"
        "path and pending plan, callables by reference), the unit managers' settings and visibility\n"
        "table, the path planner's queue, every timer, the selection, the camera's pose, a shallow copy\n"
        "of the attributes of every component and unit a script subclassed, and the scriptState given.\n"
        "Input recording and replay, the interface and frame-only values (sprites facing the camera)\n"
        "are not part of it. It cannot be created directly.")
        .def_property_readonly("step", [](const ScriptSnapshot& s) { return s.state->simulationStep; },
                               "The number of simulation steps the window had run when the snapshot was taken.")
        .def_property_readonly("simulationTime", [](const ScriptSnapshot& s) { return s.state->simulationTime; },
                               "The simulated time, in milliseconds, when the snapshot was taken.")
        .def_property_readonly("stateHash", [](const ScriptSnapshot& s) { return s.state->stateHash; },
                               "The window's stateHash() when the snapshot was taken: restoring the snapshot brings it back.");

    py::reinterpret_borrow<py::class_<Window, ManagerBase, std::shared_ptr<Window>>>(m.attr("Window_"))
        .def("snapshot", &takeSnapshot, py::arg("scriptState") = py::none(),
             "Take a Snapshot of the whole simulation state, in memory, to restore() later. scriptState\n"
             "is any object of the script's own (its game state), kept by reference and handed back by\n"
             "restore(). Allowed at any time, in a callback of the loop too. Units deleted after it are\n"
             "kept alive by the snapshot, with their script objects, until it is released.")
        .def("restore", &restoreSnapshot, py::arg("snapshot"),
             "Put the window's simulation back as it was when `snapshot` was taken and return the\n"
             "scriptState it was taken with. Afterwards stateHash() is snapshot.stateHash and the steps\n"
             "that follow repeat those that followed the snapshot. Units deleted since come back at their\n"
             "place, with their script objects; units created since are deleted; timers added since are\n"
             "dropped; the attributes of subclassed components and units are put back (a shallow copy);\n"
             "the terrain is redrawn at the next frame.\n\n"
             "Raises ValueError, changing nothing, for a snapshot of another window, a window whose\n"
             "components are not those of the snapshot (one added or deleted since), or a terrain\n"
             "resized since; RuntimeError when called while the window's loop runs (from a callback of\n"
             "run() or advance()): restore between advance() calls.");
}
