// Script class UnitSelector.
#include <pybind11/stl.h>

#include "script/registration.h"
#include "core/window.h"
#include "terrain/heightmap_camera.h"
#include "units/unit_manager.h"
#include "units/unit_selector.h"

namespace {

// A selection filter as scripts pass it: any object, so that select() raises its own TypeError
// for one that is not callable, declared as the callable it must be.
class ScriptUnitFilter : public py::object {
    // PyObject_Type stands in as the type check: it gives a non-null result for any object, so
    // pybind11 accepts every argument here, None included. The refusal is left to scriptFilter,
    // which can name the offending type in its message instead of pybind11's general "incompatible
    // function arguments" text.
    PYBIND11_OBJECT_DEFAULT(ScriptUnitFilter, object, PyObject_Type)
};

}  // namespace

namespace pybind11::detail {
// pybind11 reads this trait when it writes the signature in a method's docstring. It changes the
// text alone and not which arguments are accepted. It has to stand before the binding of select()
// that takes a ScriptUnitFilter, since that binding instantiates the trait.
template <>
struct handle_type_name<ScriptUnitFilter> {
    // Borrows the text of a typed callable, so that help() shows a callable from Unit to bool
    // where a bare "object" would stand. The list type and this name both rely on Unit having a
    // script class for a readable signature.
    static constexpr auto name = handle_type_name<typing::Callable<bool(std::shared_ptr<Unit>)>>::name;
};
}  // namespace pybind11::detail

namespace {

// Builds a new list on each call, so a script that sorts or empties it leaves the selection itself
// alone. Order and repeated entries are kept, and an empty vector gives an empty list.
py::typing::List<Unit> toList(const UnitVector& units) {
    py::typing::List<Unit> list;
    // py::cast returns the Python object that already wraps a unit when there is one, so `is`
    // comparisons and attributes set by scripts hold across calls.
    for (const auto& unit : units) list.append(py::cast(unit));
    return list;
}

// A filter is any callable; its result is read for its truth value, as Python's own filter does.
UnitSelector::UnitFilter scriptFilter(const py::object& filter) {
    // This runs while the arguments of UnitSelector::select are still being evaluated, so a bad
    // filter stops the call before the selector is entered. Passing the number 3, for example,
    // ends the message with "not int".
    if (filter.is_none() || !PyCallable_Check(filter.ptr()))
        throw py::type_error("UnitSelector.select: the filter must be a callable taking a Unit, not " +
                             std::string(py::str(py::type::of(filter).attr("__name__"))));
    // The closure copies `filter`, which holds a reference to the Python callable for as long as
    // the closure lives; copying, calling and destroying it therefore need the GIL. py::bool_
    // applies Python's truth test: 0, None, "" and an empty list reject the unit, any non-zero
    // number accepts it. An exception in the callable, or in the truth test of its result, leaves
    // here as a C++ exception and passes through the selection code.
    return [filter](const std::shared_ptr<Unit>& unit) { return py::bool_(filter(unit)).cast<bool>(); };
}

}  // namespace

// Component must already be registered when this runs, because pybind11 refuses a class whose base
// it does not know. Window, UnitManager and Unit should be known too, so that the signatures show
// their script names.
void registerUnitSelector(py::module_& m) {
    // The shared_ptr holder lets the script and the engine own one selector together: it lives
    // until the last of them lets go. The two select() overloads differ in their number of
    // arguments, so a call with a filter can't be taken for one without. The boolean options and
    // sizes are bound as plain fields, and writing them runs no check.
    py::class_<UnitSelector, Component, std::shared_ptr<UnitSelector>>(
        m, "UnitSelector",
        "The window component that projects units onto the screen every frame (Unit.screenRect),\n"
        "answers picks and rectangle selections, keeps the selection, and draws gauges, hit boxes,\n"
        "labels and the selection rectangle over the scene. Only units with canBeSelected, not\n"
        "deleted and beyond 2 world units from the camera can be selected. Create it after the\n"
        "UnitManager; labels need a UIManager_ (else the loop ends with RuntimeError).")
        .def(py::init<std::shared_ptr<Window>, std::shared_ptr<UnitManager>>(), py::arg("window"), py::arg("unitManager"), py::pos_only(),
             "The selector of `window` over the units of `unitManager`.\n"
             "\n"
             "Raises ValueError for None as unitManager.")
        .def("getSelectableUnit", [](UnitSelector& s, glm::ivec2 point, float maxDistance) {
            return optionalObject(s.getSelectableUnit(point, maxDistance));
        }, py::arg("point"), py::arg("maxDistance"), py::pos_only(),
             "The selectable unit whose screen rectangle is nearest to the window pixel `point` (iVec2),\n"
             "within maxDistance pixels, or None; at equal distance the one nearer the camera.")
        .def("select", [](UnitSelector& s, glm::ivec4 rect, bool add) { s.select(rect, add); }, py::arg("rect"), py::arg("add"), py::pos_only(),
             "Select the selectable units whose screen rectangles overlap `rect` (iVec4 x, y, width, height in\n"
             "window pixels; negative sizes allowed; touching edges do not count), adding them to the\n"
             "selection when `add`, else replacing it.")
        .def("select", [](UnitSelector& s, glm::ivec4 rect, bool add, const ScriptUnitFilter& filter) { s.select(rect, add, scriptFilter(filter)); }, py::arg("rect"), py::arg("add"), py::arg("filter"), py::pos_only(),
             "Select as above, only the units for which filter(unit) is true.\n"
             "\n"
             "Raises TypeError, before anything changes, when filter is not callable; a filter that raises\n"
             "leaves the selection as it was.")
        .def("clearSelection", &UnitSelector::clearSelection,
             "Empty the selection.")
        .def("isSelectionEmpty", &UnitSelector::isSelectionEmpty,
             "Whether no selectable unit is selected.")
        .def("addToSelection", &UnitSelector::addToSelection, py::arg("unit"), py::pos_only(),
             "Append `unit` to the selection (a unit may be there twice).\n"
             "\n"
             "Raises ValueError for None.")
        .def("removeFromSelection", &UnitSelector::removeFromSelection, py::arg("unit"), py::pos_only(),
             "Remove every entry of `unit` from the selection.")
        .def("deleteOneInSelection", &UnitSelector::deleteOneInSelection,
             "Delete the first selected unit (unit.delete()); nothing when the selection is empty.")
        .def("goBackToSelection", &UnitSelector::goBackToSelection, py::arg("camera"), py::pos_only(),
             "Aim the HeightmapCamera at the mean position of the selection, kept on the terrain.")
        .def("moveSelection", &UnitSelector::moveSelection, py::arg("target"), py::pos_only(),
             "setTarget(target) on every selected unit: target is a Vec2 in world units.\n\n"
             "Raises ValueError, before any unit moves, for non-finite coordinates.")
        .def("moveSelectionTo", &UnitSelector::moveSelectionTo, py::arg("goal"), py::pos_only(),
             "Send the selected units to `goal` (Vec2, world units) as a group, as UnitManager.moveUnitsTo\n"
             "does: paths around what is not navigable, arrival points spread around the goal.\n\n"
             "Raises ValueError, before any unit moves, for non-finite coordinates.")
        .def_property_readonly("selection", [](UnitSelector& s) { return toList(s.getSelection()); },
                               "The selected units in selection order, as a new list; units no longer selectable drop out.")
        .def_readwrite("selectionRectangle", &UnitSelector::selectionRectangle,
             "The rectangle drawn when displaySelectionRectangle is on: iVec4 (x, y, width, height) in window pixels.")
        .def_readwrite("gaugeSize", &UnitSelector::gaugeSize,
             "Size of the gauge above each selected unit, in pixels (iVec2, default 20 x 4).")
        .def_readwrite("displaySelectionRectangle", &UnitSelector::displaySelectionRectangle,
             "Whether selectionRectangle is drawn, in white.")
        .def_readwrite("displayUnitSelectionHitboxes", &UnitSelector::displayUnitSelectionHitboxes,
             "Whether each selected unit's screen rectangle is drawn, in blue.")
        .def_readwrite("displayAllGauges", &UnitSelector::displayAllGauges,
             "Whether every unit's gauge is drawn, selectable or not, and not only the selected units' gauges.");
}
