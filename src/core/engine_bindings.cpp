// Script functions of the engine as a whole: where it reads its resources, and its log.
#include <optional>

#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "core/engine_log.h"
#include "core/registration.h"
#include "core/resource_root.h"

namespace {

using ScriptLogHandler = py::typing::Callable<void(int, std::string)>;

// The script's handler, called with the GIL; what it raises is reported as unraisable (the line
// may come from a destructor, where nothing can be raised).
LogHandler wrapScriptHandler(ScriptLogHandler handler) {
    auto shared = std::make_shared<py::object>(std::move(handler));
    return [shared](LogLevel level, const std::string& text) {
        py::gil_scoped_acquire gil;
        try {
            (*shared)(static_cast<int>(level), text);
        } catch (py::error_already_set& error) {
            error.discard_as_unraisable("omraengine log handler");
        }
    };
}

}  // namespace

void registerResources(py::module_& m) {
    m.def("resourceRoot", [] {
        const std::optional<std::string> root = resourceRoot();
        if (!root)
            throw std::runtime_error(
                "OMRA_SOURCE_PATH is not set and no shaders and res folders are installed beside the module: the engine has no resources");
        return *root;
    });
}

void registerLogging(py::module_& m) {
    m.def("setLogLevel", &setLogThreshold, py::arg("level"));
    m.def("getLogLevel", &logThreshold);
    m.def("setLogHandler", [](std::optional<ScriptLogHandler> handler) {
        setLogHandler(handler ? wrapScriptHandler(std::move(*handler)) : LogHandler());
    }, py::arg("handler"));
    // The script's handler must not outlive the interpreter: lines logged after this (the last
    // context closing at exit) go to SDL's output.
    py::module_::import("atexit").attr("register")(py::cpp_function([] { setLogHandler(LogHandler()); }));
}
