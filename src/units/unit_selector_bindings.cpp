// Script class UnitSelector.
#include <pybind11/stl.h>

#include "core/registration.h"
#include "core/window.h"
#include "terrain/heightmap_camera.h"
#include "units/unit_manager.h"
#include "units/unit_selector.h"

namespace {

// Builds a new Python list, so a script that appends to or removes from it leaves the selector's
// selection as it was.
py::list toList(const UnitVector& units) {
    py::list list;
    for (const auto& unit : units) list.append(py::cast(unit));
    return list;
}

// A filter is any callable; its result is read for its truth value, as Python's own filter does.
UnitSelector::UnitFilter scriptFilter(const py::object& filter) {
    // None is refused as well, though C++ callers may pass an empty filter: a script that wants no
    // filter leaves the argument out, which picks the other select overload.
    if (filter.is_none() || !PyCallable_Check(filter.ptr()))
        throw py::type_error("UnitSelector.select: the filter must be a callable taking a Unit, not " +
                             std::string(py::str(py::type::of(filter).attr("__name__"))));
    // The lambda keeps its own reference to the callable. A filter returning 0, None or an empty
    // list turns the unit down, and 1 or a non-empty string accepts it; an exception raised in the
    // filter comes out through select.
    return [filter](const std::shared_ptr<Unit>& unit) { return py::bool_(filter(unit)).cast<bool>(); };
}

}  // namespace

// Component is named as the base class, so it has to be registered with pybind11 before this runs.
// The shared_ptr holder lets scripts and the engine own the same selector. The two select
// overloads are told apart by their number of arguments.
void registerUnitSelector(py::module_& m) {
    py::class_<UnitSelector, Component, std::shared_ptr<UnitSelector>>(m, "UnitSelector")
        .def(py::init<std::shared_ptr<Window>, std::shared_ptr<UnitManager>>())
        .def("getSelectableUnit", &UnitSelector::getSelectableUnit)
        .def("select", [](UnitSelector& s, glm::ivec4 rect, bool add) { s.select(rect, add); })
        .def("select", [](UnitSelector& s, glm::ivec4 rect, bool add, const py::object& filter) { s.select(rect, add, scriptFilter(filter)); })
        .def("clearSelection", &UnitSelector::clearSelection)
        .def("isSelectionEmpty", &UnitSelector::isSelectionEmpty)
        .def("addToSelection", &UnitSelector::addToSelection)
        .def("removeFromSelection", &UnitSelector::removeFromSelection)
        .def("deleteOneInSelection", &UnitSelector::deleteOneInSelection)
        .def("goBackToSelection", &UnitSelector::goBackToSelection)
        .def("moveSelection", &UnitSelector::moveSelection)
        .def("moveSelectionTo", &UnitSelector::moveSelectionTo)
        .def_property_readonly("selection", [](UnitSelector& s) { return toList(s.getSelection()); })
        .def_readwrite("selectionRectangle", &UnitSelector::selectionRectangle)
        .def_readwrite("gaugeSize", &UnitSelector::gaugeSize)
        .def_readwrite("displaySelectionRectangle", &UnitSelector::displaySelectionRectangle)
        .def_readwrite("displayUnitSelectionHitboxes", &UnitSelector::displayUnitSelectionHitboxes);
}
