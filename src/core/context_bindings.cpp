// Script class Context.
#include "core/context.h"
#include "core/registration.h"

void registerContext(py::module_& m) {
    // A unique owner: the engine shuts down when the script's Context object goes away.
    py::class_<Context>(m, "Context")
        .def(py::init<>())
        .def_static("getDisplayRect", &Context::getDisplayRect, py::arg("index") = 0);
}
