// Script classes FogOfWar and Minimap.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "base/finite.h"
#include "script/registration.h"
#include "core/window.h"
#include "units/fog_of_war.h"
#include "units/unit_manager.h"

namespace {

// A query position from a script: a NaN would name no cell.
glm::vec2 queryPosition(glm::vec2 pos) {
    finite_values::requireFinite(pos, "Position");
    return pos;
}

py::array_t<std::uint8_t> cellsArray(const FogOfWar& fog) {
    const glm::ivec2 cells = fog.getNbCells();
    py::array_t<std::uint8_t> array({static_cast<py::ssize_t>(cells.x), static_cast<py::ssize_t>(cells.y)});
    if (!fog.getCells().empty()) std::memcpy(array.mutable_data(), fog.getCells().data(), fog.getCells().size());
    return array;
}

void registerFog(py::module_& m) {
    py::class_<FogOfWar, Component, std::shared_ptr<FogOfWar>> fog(
        m, "FogOfWar",
        "The fog of war of one side: every cell of the terrain is unexplored (0), explored (1) or\n"
        "visible (2). A cell is visible while some point of it lies within the lineOfSight of a unit\n"
        "of an observer type (the rule of getVisibleUnits), and explored once it has been visible.\n"
        "It is brought up to date at the end of every simulation step, for the observers that moved.\n"
        "While enabled, unexplored ground is drawn black, explored ground dimmed, and units of other\n"
        "types outside visible cells are neither drawn nor selectable. Create it after the UnitManager\n"
        "with window.create(FogOfWar, unitManager, observerTypes); it is part of the simulation state.");
    fog.def(py::init(&FogOfWar::create), py::arg("window"), py::arg("unitManager"), py::arg("observerTypes"), py::pos_only(),
            "The fog of `window` over the units of `unitManager`, for the side of the unit types in\n"
            "observerTypes (a list of ints); it sees at once what the observers see. The manager's units\n"
            "are hidden by the last fog made for them.\n"
            "\n"
            "Raises ValueError for None as unitManager.")
        .def("isVisible", [](const FogOfWar& f, glm::vec2 pos) { return f.isVisible(queryPosition(pos)); }, py::arg("pos"), py::pos_only(),
             "Whether the cell holding the world point `pos` (Vec2) is visible; False outside the terrain.\n"
             "\n"
             "Raises ValueError for non-finite coordinates.")
        .def("isExplored", [](const FogOfWar& f, glm::vec2 pos) { return f.isExplored(queryPosition(pos)); }, py::arg("pos"), py::pos_only(),
             "Whether the cell holding the world point `pos` (Vec2) is explored or visible; False outside\n"
             "the terrain.\n"
             "\n"
             "Raises ValueError for non-finite coordinates.")
        .def("reveal", &FogOfWar::reveal,
             "Mark every cell explored (visible cells stay visible).")
        .def("reset", &FogOfWar::reset,
             "Forget what was explored: every cell that is not visible now becomes unexplored.")
        .def("hidesUnit", [](const FogOfWar& f, const std::shared_ptr<Unit>& unit) {
            if (!unit) throw std::invalid_argument("Invalid Unit object");
            return f.hidesUnit(*unit);
        }, py::arg("unit"), py::pos_only(),
             "Whether the fog keeps `unit` from being drawn and selected: it is enabled, the unit is not of\n"
             "an observer type and stands outside the visible cells.\n"
             "\n"
             "Raises ValueError for None.")
        .def_readwrite("enabled", &FogOfWar::enabled,
             "Whether the fog darkens the ground and hides units; while False everything is drawn and\n"
             "selectable as without a fog, and the cells are still kept up to date.")
        .def_property("observerTypes", [](const FogOfWar& f) { return f.getObserverTypes(); }, &FogOfWar::setObserverTypes,
             "The unit types of the side whose sight the fog follows (a list of ints); a change takes\n"
             "effect at the next simulation step.")
        .def_property_readonly("nbCells", &FogOfWar::getNbCells,
             "The number of cells (iVec2) the fog covers: the terrain's, as of the last step.")
        .def_property_readonly("unitManager", [](const FogOfWar& f) { return f.unitManager; },
             "The UnitManager whose units the fog follows.")
        .def("getCells", &cellsArray,
             "Every cell's state as a new NumPy array of uint8 (0 unexplored, 1 explored, 2 visible) of\n"
             "shape (nx, ny): element [x, y] is cell (x, y), so its ravel() is x-major like the terrain's\n"
             "lists.");
}

}  // namespace

void registerFogAndMinimap(py::module_& m) {
    registerFog(m);
}
