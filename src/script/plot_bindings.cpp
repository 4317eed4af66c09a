// Script classes Plot and DebugFPS.
#include <pybind11/stl.h>

#include "script/registration.h"
#include "ui/debug_fps.h"
#include "ui/plot.h"
#include "ui/ui_manager.h"

// Makes two interface elements available to scripts: a chart window fed point by point and a text
// overlay of performance figures. Both are held by shared_ptr and take their UIManager as first
// constructor argument. Their base classes, UIElement and InGameText, have to be registered
// earlier, otherwise pybind11 throws at import. Plain settings are read and written directly in
// the C++ object, while a plot's title and flags are written through setters.
void registerPlots(py::module_& m) {
    // Title and flags are read from the field but written through setTitle and setFlags, where a
    // bad value can be refused; binding them with def_readwrite would bypass that. The size getter
    // spells out its reference return type because a lambda would otherwise return a copy, and
    // plot.size.x = 500 would then change only a temporary.
    py::class_<Plot, UIElement, std::shared_ptr<Plot>>(
        m, "Plot",
        "A window with a line chart of named series fed point by point; the axes run from 0 to the\n"
        "largest x and y fed so far. Create it with uiManager.create(Plot, title).")
        .def(py::init<std::shared_ptr<UIManager>, std::string>(), py::arg("manager"), py::arg("title"), py::pos_only(),
             "A plot window titled `title` of `manager`.\n"
             "\n"
             "Raises ValueError for an empty title.")
        .def(py::init<std::shared_ptr<UIManager>, std::string, int>(), py::arg("manager"), py::arg("title"), py::arg("flags"), py::pos_only(),
             "A plot window titled `title` with Dear ImGui window flags.\n"
             "\n"
             "Raises ValueError for an empty title or flags that are not public window flags.")
        .def("addPoints", &Plot::addPoints, py::arg("name"), py::arg("x"), py::arg("y"), py::pos_only(),
             "Append the point (x, y) to the series `name`, creating the series (and its legend entry) if new.\n"
             "\n"
             "Raises ValueError for a NaN or infinite x or y, and adds nothing.")
        .def("clear", &Plot::clear,
             "Remove every series and reset the axes.")
        .def_property("title", [](const Plot& p) { return p.title; }, &Plot::setTitle,
                      "The window's title, which also names it.\n\nRaises ValueError on setting an empty title.")
        .def_property("flags", [](const Plot& p) { return p.flags; }, &Plot::setFlags,
                      "Dear ImGui window flags of the plot window (omraengine.imgui.WINDOW_*).\n\n"
                      "Raises ValueError on setting flags that are not public window flags.")
        // By reference: plot.size.x = 500 widens the window.
        .def_property(
            "size", [](Plot& p) -> glm::vec2& { return p.size; }, [](Plot& p, glm::vec2 value) { p.size = value; },
            py::return_value_policy::reference_internal,
            "Size of the plot window in pixels (Vec2, default 350 x 250); plot.size.x = 500 edits it in place.")
        .def_readwrite("xAxisTitle", &Plot::xAxisTitle,
             "Label of the x axis (empty: none).")
        .def_readwrite("yAxisTitle", &Plot::yAxisTitle,
             "Label of the y axis (empty: none).")
        .def_readwrite("annotateLastValue", &Plot::annotateLastValue,
             "Whether each series shows its last y value, as an integer, at its end.");

    // screenPosition works as Plot's size does: reference_internal hands out the member itself and
    // keeps the overlay alive as long as the returned vector is. Assigning a whole iVec2 copies it
    // into the same member, so a vector read earlier from the property shows the new position too.
    py::class_<DebugFPS, InGameText, std::shared_ptr<DebugFPS>>(
        m, "DebugFPS",
        "An overlay of the frame rate, the simulation step rate, the share of the frame spent\n"
        "rendering and the speed factor, averaged between refreshes. Create it with\n"
        "uiManager.create(DebugFPS).")
        .def(py::init<std::shared_ptr<UIManager>>(), py::arg("manager"), py::pos_only(),
             "The overlay of `manager`; create it with uiManager.create(DebugFPS).")
        .def_property(
            "screenPosition", [](DebugFPS& d) -> glm::ivec2& { return d.screenPosition; },
            [](DebugFPS& d, glm::ivec2 value) { d.screenPosition = value; }, py::return_value_policy::reference_internal,
            "Right end and top of the figures, in window pixels (iVec2); by default 40 pixels from the\n"
            "right edge, a third of the way down.")
        .def_readwrite("tickRate", &DebugFPS::tickRate,
             "Seconds between refreshes of the figures (default 0.2).");
}
