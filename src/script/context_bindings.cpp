// Script class Context.
#include <pybind11/stl.h>

#include "core/context.h"
#include "script/registration.h"

// The seed is an optional so that "no seed" differs from every number: Context() passes an empty
// optional, while Context(0) passes one holding 0, a seed like any other. pybind11/stl.h supplies
// the conversion from None; without that include the call would compile but fail at run time. A
// negative seed fits no unsigned 64-bit integer and raises TypeError. The static methods take no
// instance, so setSeed acts on the engine's draws as a whole.
void registerContext(py::module_& m) {
    // A unique owner: the engine shuts down when the script's Context object goes away.
    py::class_<Context>(m, "Context",
                        "The engine's initialisation scope: SDL video and SDL_image are up while a Context lives.\n\n"
                        "Create one before any window and keep it alive as long as the engine is used; the engine\n"
                        "shuts down with the last living Context.")
        .def(py::init<std::optional<std::uint64_t>>(), py::arg("seed") = py::none(),
             "Start the engine. With a seed, every random draw of the engine follows from it (the same\n"
             "script with the same input runs the same way); without one the seed comes from the clock.\n\n"
             "Raises RuntimeError when SDL or SDL_image cannot be initialised.")
        .def_static("getDisplayRect", &Context::getDisplayRect, py::arg("index") = 0,
                    "(0, 0, width, height) in pixels of the desktop mode of display `index`, as an iVec4.\n\n"
                    "Raises ValueError for a display index SDL does not know.")
        .def_static("setSeed", &Context::setSeed, py::arg("seed"),
                    "Restart the engine's random draws from `seed` (an unsigned 64-bit integer), e.g. before each\n"
                    "match of a series.")
        .def_static("getSeed", &Context::getSeed, "The seed the engine's random draws last started from (given or chosen from the clock).");
}
