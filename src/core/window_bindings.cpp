// Script class Window_.
#include <cstdint>

#include <pybind11/stl.h>

#include "core/registration.h"
#include "core/window.h"
#include "graphics/camera.h"

// Exposes Window to Python as Window_. Members whose types pybind11 can convert are bound
// directly, while lambdas reshape the rest: the SDL window pointer becomes an integer, the tick
// count an int, and a captured frame a (size, bytes) tuple. ManagerBase has to be registered with
// pybind11 before this function runs, because class_ refuses an unknown base.
void registerWindow(py::module_& m) {
    // A constexpr local can be read in the captureless lambda below without being captured.
    constexpr int undefined = Window::undefinedPosition;
    // The shared_ptr holder matches what the factory returns, and gives weak_from_this in
    // saveState an owner to refer to.
    py::class_<Window, ManagerBase, std::shared_ptr<Window>>(m, "Window_")
        .def(py::init([](glm::ivec2 windowSize, int windowFlags) {
                 // A size of (800, 600) becomes the rectangle (undefined, undefined, 800, 600).
                 return std::make_shared<Window>(glm::ivec4(undefined, undefined, windowSize.x, windowSize.y), windowFlags);
             }),
             py::arg("windowSize"), py::arg("windowFlags") = 0)
        .def(py::init<glm::ivec4, int>(), py::arg("windowScreenRect") = glm::ivec4(undefined, undefined, -1, -1),
             py::arg("windowFlags") = 0)
        .def_readonly_static("maxStepsPerFrame", &Window::maxStepsPerFrame)
        .def("run", &Window::run, py::arg("nbSteps") = -1, py::arg("renderEvery") = py::none())
        .def("close", &Window::close)
        .def_property("windowSize", &Window::getWindowSize, &Window::setWindowSize)
        .def_property_readonly("dpiZoom", [](const Window&) { return 1.0f; })
        .def_property("camera", &Window::getCamera, &Window::setCamera)
        .def("getSDLWindow", [](const Window& w) { return reinterpret_cast<std::uintptr_t>(w.getSDLWindow()); })
        .def_readonly("frameTime", &Window::frameTime)
        .def_property_readonly("absoluteTime", [](const Window&) { return static_cast<int>(SDL_GetTicks()); })
        .def_property("simulationStepTime", &Window::getSimulationStepTime, &Window::setSimulationStepTime)
        .def_readonly("simulationTime", &Window::simulationTime)
        .def_readonly("simulationStep", &Window::simulationStep)
        .def_property("simulationSpeedFactor", &Window::getSimulationSpeedFactor, &Window::setSimulationSpeedFactor)
        .def_property("minFPSForAcceleratedSim", &Window::getMinFPSForAcceleratedSim, &Window::setMinFPSForAcceleratedSim)
        .def_readwrite("paused", &Window::paused)
        .def("captureFrame", [](const Window& w) {
            FrameCapture frame = w.captureFrame();
            // py::bytes copies the pixels, so the result outlives the local frame.
            py::bytes pixels(reinterpret_cast<const char*>(frame.pixels.data()), frame.pixels.size());
            return py::make_tuple(frame.size, pixels);
        })
        .def("saveScreenshot", &Window::saveScreenshot, py::arg("path"));
}
