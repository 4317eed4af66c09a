// Script functions of the engine as a whole: where it reads its resources, and its log.
#include <optional>

#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "base/engine_log.h"
#include "script/registration.h"
#include "base/resource_root.h"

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
    },
          "The folder the engine reads its shaders and res/ files from: OMRA_SOURCE_PATH when it is set,\n"
          "else the one installed beside the module.\n\n"
          "Raises RuntimeError when neither exists.");
}

void registerLogging(py::module_& m) {
    m.def("setLogLevel", &setLogThreshold, py::arg("level"),
          "Log only the engine's lines at this level or above, in the numbers of Python's logging module\n"
          "(10 debug, 20 info, the default, 30 warning, 40 error); above 40 silences the engine.");
    m.def("getLogLevel", &logThreshold, "The level set by setLogLevel (20, info, by default).");
    m.def("setLogHandler", [](std::optional<ScriptLogHandler> handler) {
        setLogHandler(handler ? wrapScriptHandler(std::move(*handler)) : LogHandler());
    }, py::arg("handler"),
          "Send the engine's log lines to handler(level, text) instead of SDL's log output (None: back to\n"
          "it); level is a number of Python's logging module, so logging.getLogger(\"omraengine\").log\n"
          "serves. What the handler raises is reported as unraisable and the engine carries on; a line\n"
          "logged while the handler runs goes to SDL's output.");
    // The script's handler must not outlive the interpreter: lines logged after this (the last
    // context closing at exit) go to SDL's output.
    py::module_::import("atexit").attr("register")(py::cpp_function([] { setLogHandler(LogHandler()); }));
}
