// Script class Context.
#include <pybind11/stl.h>

#include "core/context.h"
#include "core/registration.h"

void registerContext(py::module_& m) {
    // A unique owner: the engine shuts down when the script's Context object goes away.
    py::class_<Context>(m, "Context")
        .def(py::init<std::optional<std::uint64_t>>(), py::arg("seed") = py::none())
        .def_static("getDisplayRect", &Context::getDisplayRect, py::arg("index") = 0)
        .def_static("setSeed", &Context::setSeed, py::arg("seed"))
        .def_static("getSeed", &Context::getSeed);
}
