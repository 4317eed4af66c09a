// Script classes Plot and DebugFPS.
#include <pybind11/stl.h>

#include "core/registration.h"
#include "ui/debug_fps.h"
#include "ui/plot.h"
#include "ui/ui_manager.h"

// Exposes the two elements to scripts through pybind11, which throws here unless the bases
// UIElement and InGameText are already registered. Both are held by shared_ptr, so scripts and C++
// share ownership of one object.
void registerPlots(py::module_& m) {
    // A bad title or flags value makes the setter throw std::invalid_argument, which scripts see
    // as ValueError; size is stored unchecked, since Plot::buildFrame clamps it every frame.
    py::class_<Plot, UIElement, std::shared_ptr<Plot>>(m, "Plot")
        .def(py::init<std::shared_ptr<UIManager>, std::string>())
        .def(py::init<std::shared_ptr<UIManager>, std::string, int>())
        .def("addPoints", &Plot::addPoints)
        .def("clear", &Plot::clear)
        .def_property("title", [](const Plot& p) { return p.title; }, &Plot::setTitle)
        .def_property("flags", [](const Plot& p) { return p.flags; }, &Plot::setFlags)
        // By reference: plot.size.x = 500 widens the window.
        .def_property(
            "size", [](Plot& p) -> glm::vec2& { return p.size; }, [](Plot& p, glm::vec2 value) { p.size = value; },
            py::return_value_policy::reference_internal)
        .def_readwrite("xAxisTitle", &Plot::xAxisTitle)
        .def_readwrite("yAxisTitle", &Plot::yAxisTitle)
        .def_readwrite("annotateLastValue", &Plot::annotateLastValue);

    // Writing screenPosition.x from a script changes the element's own vector, and
    // reference_internal keeps the DebugFPS alive while the script holds that vector.
    py::class_<DebugFPS, InGameText, std::shared_ptr<DebugFPS>>(m, "DebugFPS")
        .def(py::init<std::shared_ptr<UIManager>>())
        .def_property(
            "screenPosition", [](DebugFPS& d) -> glm::ivec2& { return d.screenPosition; },
            [](DebugFPS& d, glm::ivec2 value) { d.screenPosition = value; }, py::return_value_policy::reference_internal)
        .def_readwrite("tickRate", &DebugFPS::tickRate);
}
