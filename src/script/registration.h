// The registration steps of the script module, one per subsystem file, called in order by the
// module entry. A class is always registered after the classes it derives from.
//
// Every class, method, property and function carries a docstring (help() and editors show it):
// one sentence on what it does, with its units (world units, pixels, milliseconds or seconds,
// degrees), then a paragraph "Raises ValueError for ..., RuntimeError when ..." naming the
// exceptions scripts can meet. Arguments are named with py::arg; those scripts pass by position
// stay positional-only (py::pos_only()). tests/test_core_module_docs.py fails on any public name
// bound without a docstring.
#pragma once

#include <memory>

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

namespace py = pybind11;

// An object that may be missing (a pick that found nothing, an owner that is gone), declared as
// `T | None` so that type checkers make scripts handle the None they get at run time.
template <class T>
py::typing::Optional<T> optionalObject(const std::shared_ptr<T>& object) {
    return object ? py::cast(object) : py::none();
}

void registerVectorFunctions(py::module_& m);
void registerVectorTypes(py::module_& m);
void registerManagedElements(py::module_& m);
void registerTestManagers(py::module_& m);
void registerCamera(py::module_& m);
void registerComponent(py::module_& m);
void registerContext(py::module_& m);
void registerWindow(py::module_& m);
// Snapshot, and Window_.snapshot and Window_.restore.
void registerSnapshots(py::module_& m);
void registerClocks(py::module_& m);
void registerColor(py::module_& m);
void registerDelegate(py::module_& m);
void registerTimers(py::module_& m);
void registerEventListeners(py::module_& m);
void registerEventManager(py::module_& m);
void registerHeightmap(py::module_& m);
void registerHeightmapSelector(py::module_& m);
void registerUnitAssets(py::module_& m);
void registerUnits(py::module_& m);
// Unit.id, the units and the terrain as NumPy arrays, orders by id: after the units.
void registerUnitArrays(py::module_& m);
// Sound, SoundChannel, Audio and Unit.playSound: after the units.
void registerAudio(py::module_& m);
void registerHeightmapCamera(py::module_& m);
void registerUnitSelector(py::module_& m);
void registerWorldOverlay(py::module_& m);
void registerTexture(py::module_& m);
void registerUserInterface(py::module_& m);
// FogOfWar and Minimap: after the units and the interface.
void registerFogAndMinimap(py::module_& m);
void registerPlots(py::module_& m);
// NetSession: multiplayer lockstep.
void registerNet(py::module_& m);
void registerImGuiBindings(py::module_& m);
void registerResources(py::module_& m);
void registerLogging(py::module_& m);
// Run last: gives every property setter the name of its property, which pybind11 leaves empty,
// so that a value of the wrong type is refused with a message naming the property.
void nameSetters(py::module_& m);
void registerManagedElementWindow(py::module_& m);
