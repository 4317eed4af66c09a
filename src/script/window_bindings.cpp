// Script class Window_.
#include <cstdint>

#include <pybind11/stl.h>

#include "core/clock.h"
#include "script/element_creation.h"
#include "script/registration.h"
#include "core/stop_signals.h"
#include "core/system_cursor.h"
#include "core/window.h"
#include "graphics/camera.h"
#include "script/file_path.h"
#include "script/script_callable.h"

namespace {

// Compile-time description of what a window creates, handed to defineElementCreation at the end of
// registerWindow. It is used as a template argument and holds only static constants, so no object
// of it is needed.
struct ComponentKind {
    // const_name yields pybind11's compile-time text, whose length is part of its type, so it can
    // be joined into a signature while compiling. A plain C string could not take its place.
    static constexpr auto typeVar = py::detail::const_name("ComponentT");
    // An ordinary C string, unlike typeVar. It names the script class Component, so the two have
    // to change together if that class is ever renamed.
    static constexpr const char* elementClass = "Component";
};

}  // namespace

// Works in four steps: it installs the hook that yields the GIL, registers the class with its
// members, adds element creation to the finished class, and puts the cursor constants on the
// module. ManagerBase must be registered earlier, being the base class, and so must iVec4, because
// the default window rectangle becomes a Python object as soon as its constructor is bound. With
// iVec4 still unknown, the import of the module would fail there.
void registerWindow(py::module_& m) {
    // A loop whose components call no script code would otherwise hold the GIL from start to end:
    // between frames it lets the script's other threads run, so that a Ctrl+C sent from one of
    // them (or anything else they do) is not held up until the loop ends.
    StopSignalScope::setOtherThreadsTurn([] {
        // Releasing the GIL is allowed only to the thread that holds it, hence the check: without
        // it, a turn taken when this thread does not hold the GIL would be a fatal error.
        // `letOthersRun` lives until the end of the if statement, so the GIL is given up and at
        // once asked for again. If another thread was waiting, it may run in between, and this
        // thread then waits until it gets the GIL back. Script state can therefore have changed
        // when the hook returns.
        if (PyGILState_Check()) py::gil_scoped_release letOthersRun;
    });
    // A constexpr copy can be used inside the constructor lambda below without being captured. It
    // marks a coordinate as left to the system and is no real position.
    constexpr int undefined = Window::undefinedPosition;
    // The shared_ptr holder lets scripts and engine code own one window together, so a script
    // reference keeps the Window object alive after its SDL window is gone; methods must cope with
    // that closed state. The counters frameTime, simulationTime and simulationStep are bound
    // read-only, and assigning to them raises AttributeError. `paused` is a plain field, written
    // without a check, while values that need one go through setters. fullscreen and cursorVisible
    // take a py::bool_, so 1 or 0 is refused with TypeError rather than read as a truth value.
    auto window = py::class_<Window, ManagerBase, std::shared_ptr<Window>>(
        m, "Window_",
        "An SDL window with the shared OpenGL 3.3 context, the manager of its components and their main loop.\n\n"
        "Components (EventManager, TimerManager, Heightmap, UnitManager, UIManager_ ...) are created\n"
        "with window.create(Class, ...) and run in creation order. Times are in milliseconds. When\n"
        "run() ends, the SDL window is destroyed: a window runs once and takes no new components.\n"
        "advance() steps the window and returns with it open, as often as the script likes.\n\n"
        "Window_.maxStepsPerFrame (1000): the most simulation steps one frame runs; simulated time owed\n"
        "beyond them is dropped.\n"
        "Window_.undefinedPosition (536805376, SDL's SDL_WINDOWPOS_UNDEFINED): as the x or y of a window\n"
        "rectangle, lets the system place the window.")
        .def(py::init([](glm::ivec2 windowSize, int windowFlags) {
                 // Turns a size into the rectangle form, so both constructors end in the same
                 // Window constructor: iVec2(800, 600) becomes (undefined, undefined, 800, 600).
                 // This overload is tried first, but an iVec4 does not fit it and goes on to the
                 // next. So does a call without arguments, since windowSize has no default here;
                 // the next overload then supplies its default rectangle. Giving windowSize a
                 // default as well would make this one answer the empty call.
                 return std::make_shared<Window>(glm::ivec4(undefined, undefined, windowSize.x, windowSize.y), windowFlags);
             }),
             py::arg("windowSize"), py::arg("windowFlags") = 0,
             "Open a window of windowSize pixels (an iVec2) at a position the system chooses; a negative\n"
             "width or height means the default 1024 or 768. windowFlags are SDL window flags added to\n"
             "SDL_WINDOW_OPENGL.\n\n"
             "Raises ValueError for a width or height of 0; RuntimeError without a living Context, or when\n"
             "SDL or OpenGL 3.3 is unavailable.")
        // The default is shown by name: its value is SDL's SDL_WINDOWPOS_UNDEFINED, 536805376.
        .def(py::init<glm::ivec4, int>(),
             py::arg_v("windowScreenRect", glm::ivec4(undefined, undefined, -1, -1),
                       "iVec4(Window_.undefinedPosition, Window_.undefinedPosition, -1, -1)"),
             py::arg("windowFlags") = 0,
             "Open a window on the screen rectangle (x, y, width, height) in pixels, an iVec4. An x or y of\n"
             "Window_.undefinedPosition lets the system choose; a negative width or height means the\n"
             "default 1024 or 768. The default rectangle opens a 1024 x 768 window where the system chooses.\n\n"
             "Raises ValueError for a width or height of 0; RuntimeError without a living Context, or when\n"
             "SDL or OpenGL 3.3 is unavailable.")
        .def_static("createWindowless", &Window::createWindowless,
                    "A window that runs the simulation only, for servers, tests and training: it opens no SDL\n"
                    "window, needs no video driver and no OpenGL, and draws no frame. Components are created on\n"
                    "it as on any window; those that need a screen (UIManager_, the window size, the camera,\n"
                    "screen queries) refuse with RuntimeError. run() steps as fast as it can: every step runs,\n"
                    "no input is read and no frame timer fires (simulation timers do); a paused windowless window\n"
                    "runs no step. As any window, it runs once.\n\n"
                    "Raises RuntimeError without a living Context.")
        .def_property_readonly("windowless", &Window::isWindowless,
                               "Whether the window runs the simulation only (see createWindowless()).")
        .def_readonly_static("undefinedPosition", &Window::undefinedPosition,
                             "The x or y of a window rectangle that lets the system place the window (SDL's\n"
                             "SDL_WINDOWPOS_UNDEFINED).")
        .def_readonly_static("maxStepsPerFrame", &Window::maxStepsPerFrame,
                             "The most simulation steps one frame runs; simulated time owed beyond them is dropped.")
        .def("run", &Window::run, py::arg("nbSteps") = -1, py::arg("renderEvery") = py::none(),
             "Run the main loop, then close the window.\n\n"
             "nbSteps: simulation steps to run, -1 (or any negative number) until the window is closed.\n"
             "renderEvery: None follows real time (steps of simulationStepTime ms paced by the clock);\n"
             "a number fast-forwards without waiting, rendering every renderEvery steps (0: only after the\n"
             "last one), so the last frame shows the state the run ended in.\n\n"
             "Raises RuntimeError when called while the loop runs or on a closed window, ValueError for a\n"
             "negative renderEvery; an exception raised by script code in the loop ends it and is re-raised.")
        .def("advance", &Window::advance, py::arg("nbSteps"), py::arg("renderEvery") = 1,
             "Run nbSteps simulation steps as run(nbSteps, renderEvery) fast-forwards them, then return\n"
             "with the window open: the SDL window, the OpenGL context, the camera and the components\n"
             "stay, so the script can look at the state (captureFrame, screen queries), change it and\n"
             "advance again, any number of times; a run() may follow, and ends the window as always.\n\n"
             "Every step runs, input is read at each frame, and a frame is rendered every renderEvery\n"
             "steps and after the last one (renderEvery 0: after the last one only). advance(0) runs no\n"
             "step and renders one frame, showing the state as it is. A windowless window runs the steps\n"
             "only. A close request (Escape, a quit event, close()) ends the call early and is then\n"
             "forgotten, the window staying open; Ctrl+C (SIGINT) or SIGTERM ends it early too, and then\n"
             "does what it does outside the loop (KeyboardInterrupt, or the end of the process).\n"
             "Returns the number of steps run.\n\n"
             "Raises ValueError for a negative nbSteps or renderEvery; RuntimeError when called while the\n"
             "loop runs or once run() has closed the window; an exception raised by script code during\n"
             "the call ends it, leaves the window open and is re-raised.")
        .def("callBetweenFrames", [](Window& w, py::typing::Callable<void()> callback) { w.callBetweenFrames(scriptCallable(std::move(callback))); },
             py::arg("callback"), py::pos_only(),
             "Call `callback` (no arguments) once, between two frames of the loop: at the start of the\n"
             "next frame of run() or advance() (of the next step in fast-forward), before its steps, where\n"
             "no component is being stepped or drawn, or at the start of the next run() or advance() when\n"
             "called outside them. There restore() and loadGame() are allowed: an input handler or a timer\n"
             "that loads a game, or restarts a match from a snapshot, asks for it so. What such a callback\n"
             "queues waits for the next frame; an exception it raises ends the loop and reaches the caller\n"
             "of run() or advance(), as from any callback.")
        .def("close", &Window::close, "Ask the main loop to end after the current frame (before the first one when it is not running).")
        .def_property("windowSize", &Window::getWindowSize, &Window::setWindowSize,
                      "Size of the window in pixels (iVec2). Setting it resizes the window and the scene.\n\n"
                      "Raises ValueError for a size OpenGL cannot draw into, RuntimeError once the window is closed.")
        .def_property("title", &Window::getTitle,
                      [](Window& w, const py::str& title) { w.setTitle(std::string(title)); },
                      "The text of the window's title bar (str), \"Omra Engine\" unless the script sets another.\n"
                      "A windowless window keeps it as a plain value; a closed window still reads it.\n\n"
                      "Raises ValueError for a title holding a NUL character, RuntimeError when set once the window\n"
                      "is closed.")
        .def_property("fullscreen", &Window::isFullscreen,
                      [](Window& w, const py::bool_& on) { w.setFullscreen(on); },
                      "Whether the window covers its whole display (desktop fullscreen: the video mode stays). Setting\n"
                      "it resizes the scene's frame buffers to the window's new size (captureFrame, the camera's\n"
                      "viewport); leaving fullscreen gives the window back the size it had. windowSize cannot be set\n"
                      "while fullscreen. A windowless window reads False.\n\n"
                      "Raises RuntimeError when SDL refuses (nothing changes), for a windowless window (\"Fullscreen\n"
                      "needs a screen, and a windowless window has none\") and once the window is closed.")
        .def_property("cursorVisible", &Window::isCursorVisible,
                      [](Window& w, const py::bool_& visible) { w.setCursorVisible(visible); },
                      "Whether the mouse cursor shows (True by default). SDL has one cursor for the process: the\n"
                      "choice holds over every window. A windowless window reads False.\n\n"
                      "Raises RuntimeError when set on a windowless window (\"The cursor needs a screen, and a\n"
                      "windowless window has none\") and once the window is closed.")
        .def("setCursor", &Window::setCursor, py::arg("cursor"),
             "Show one of SDL's system cursors, a CURSOR_ constant (CURSOR_ARROW, CURSOR_HAND,\n"
             "CURSOR_CROSSHAIR, ...). SDL has one cursor for the process: it shows over every window, and\n"
             "stays until the next setCursor or the end of the Context. Window_.cursor reads it back.\n\n"
             "Raises ValueError for a number that is no CURSOR_ constant, RuntimeError when SDL cannot make\n"
             "the cursor (the cursor stays as it was), for a windowless window (\"The cursor needs a screen,\n"
             "and a windowless window has none\") and once the window is closed.")
        .def_property_readonly("cursor", [](const Window&) { return system_cursor::current(); },
                               "The system cursor shown, a CURSOR_ constant: CURSOR_ARROW until setCursor changes it.\n"
                               "The cursor belongs to the process: every window, windowless ones too, reads the same.")
        .def_property_readonly("dpiZoom", [](const Window&) { return 1.0f; }, "The interface zoom for the screen's density: always 1.0.")
        .def_property("camera", &Window::getCamera, &Window::setCamera,
                      "The Camera the scene is drawn through. Setting it gives the camera frame buffers of the\n"
                      "window's size.\n\n"
                      "Raises ValueError for None, RuntimeError once the window is closed.")
        .def("getSDLWindow", [](const Window& w) { return reinterpret_cast<std::uintptr_t>(w.getSDLWindow()); },
             "The address of the SDL_Window as an integer, for ctypes calls into SDL.\n\n"
             "Raises RuntimeError once the window is closed.")
        .def_readonly("frameTime", &Window::frameTime, "Real time between the starts of the last two frames, in milliseconds.")
        .def_property_readonly("absoluteTime", [](const Window&) { return Clock::getAbsoluteTime(); },
                               "SDL's tick count: milliseconds since SDL was initialised (a 64-bit count).")
        .def_property("simulationStepTime", &Window::getSimulationStepTime, &Window::setSimulationStepTime,
                      "Length of one simulation step in milliseconds (default 16).\n\n"
                      "Raises ValueError unless positive.")
        .def_readonly("simulationTime", &Window::simulationTime,
                      "Simulated time in milliseconds: the sum of the steps run so far (a 64-bit count).")
        .def_readonly("simulationStep", &Window::simulationStep, "Number of simulation steps run so far.")
        .def_property("simulationSpeedFactor", &Window::getSimulationSpeedFactor, &Window::setSimulationSpeedFactor,
                      "Simulated milliseconds per real millisecond (default 1.0; 0 stops simulated time).\n\n"
                      "Raises ValueError for a negative or non-finite value.")
        .def_property("minFPSForAcceleratedSim", &Window::getMinFPSForAcceleratedSim, &Window::setMinFPSForAcceleratedSim,
                      "Frame rate, in frames per second, under which a frame drops its remaining simulation steps\n"
                      "rather than slow the display down (default 30; 0 turns the floor off).\n\n"
                      "Raises ValueError for a negative or non-finite value.")
        .def_readwrite("paused", &Window::paused,
                       "While true no simulated time accumulates: no simulation step runs, frames are still drawn.")
        .def("stateHash", &Window::stateHash,
             "A 64-bit hash (an int in [0, 2**64)) of the whole simulation state: the simulated time and\n"
             "steps, the step time, the engine's random state, and every component's simulated values\n"
             "(terrain, units, paths being planned, timers of simulated time, selection) in order. Equal\n"
             "states give equal hashes in any process of the same build; a change of any simulated\n"
             "value changes it. What frames alone derive (the camera, sprites facing it) is left out,\n"
             "so a windowless window and a window hash the same match the same.")
        .def("captureFrame", [](const Window& w) {
            // The capture is held in a local value while the Python objects are made from it. When
            // the window has no frame to give, the exception leaves from this call, before any
            // Python object exists.
            FrameCapture frame = w.captureFrame();
            // py::bytes copies the buffer, so the script's pixels stay valid and unchanged after
            // `frame` is destroyed and later frames are drawn. The cast is there because the
            // constructor takes char pointers. The element count serves as the length in bytes,
            // which holds as long as one element is one byte. An RGBA frame of 1024 x 768 takes
            // 1024 * 768 * 4 = 3145728 bytes, all copied at each call.
            py::bytes pixels(reinterpret_cast<const char*>(frame.pixels.data()), frame.pixels.size());
            // The size goes along because the bytes alone don't tell the width. With four bytes a
            // pixel and the top row first, pixel (x, y) starts at (y * width + x) * 4: in a frame
            // 1024 wide, pixel (10, 2) starts at (2048 + 10) * 4 = 8232. The size becomes an
            // iVec2, so that class has to be registered by the time a script calls this.
            return py::make_tuple(frame.size, pixels);
        },
             "The last rendered frame as (size, pixels): size an iVec2 in pixels, pixels the RGBA bytes\n"
             "row by row from the top. After the loop ended, the frame it ended on.\n\n"
             "Raises RuntimeError when no frame has been rendered yet.")
        .def("saveScreenshot", [](const Window& w, const FilePath& path) { w.saveScreenshot(path.bytes); }, py::arg("path"),
             "Save the last rendered frame (see captureFrame) to `path` (str, bytes or os.PathLike) as a\n"
             "PNG file.\n\n"
             "Raises RuntimeError when no frame has been rendered, the file cannot be written or the path\n"
             "names something other than a regular file; ValueError for a path holding a NUL byte.");
    // Runs once the class exists, as it needs `window` to add to. That variable is a handle on the
    // same Python class the chain above filled in, not a second class, so what is added here
    // appears on Window_ itself. ComponentKind supplies the names that fit windows.
    defineElementCreation<ComponentKind>(m, window);

    // SDL's own values, named after SDL_SystemCursor.
    const std::pair<const char*, SDL_SystemCursor> cursors[] = {
        {"CURSOR_ARROW", SDL_SYSTEM_CURSOR_ARROW},         {"CURSOR_IBEAM", SDL_SYSTEM_CURSOR_IBEAM},
        {"CURSOR_WAIT", SDL_SYSTEM_CURSOR_WAIT},           {"CURSOR_CROSSHAIR", SDL_SYSTEM_CURSOR_CROSSHAIR},
        {"CURSOR_WAITARROW", SDL_SYSTEM_CURSOR_WAITARROW}, {"CURSOR_SIZENWSE", SDL_SYSTEM_CURSOR_SIZENWSE},
        {"CURSOR_SIZENESW", SDL_SYSTEM_CURSOR_SIZENESW},   {"CURSOR_SIZEWE", SDL_SYSTEM_CURSOR_SIZEWE},
        {"CURSOR_SIZENS", SDL_SYSTEM_CURSOR_SIZENS},       {"CURSOR_SIZEALL", SDL_SYSTEM_CURSOR_SIZEALL},
        {"CURSOR_NO", SDL_SYSTEM_CURSOR_NO},               {"CURSOR_HAND", SDL_SYSTEM_CURSOR_HAND},
    };
    // SDL_NUM_SYSTEM_CURSORS is the end marker of SDL's enumeration and so equals the number of
    // its cursors. If SDL's headers gain one, the build stops here until the table has it. Only
    // the count is compared: an entry listed twice in place of another would pass, so names and
    // values have to be matched by eye when the table changes.
    static_assert(sizeof(cursors) / sizeof(cursors[0]) == SDL_NUM_SYSTEM_CURSORS, "every SDL system cursor has a constant");
    // The constants go on the module, not on the class, so scripts write CURSOR_HAND without
    // Window_ in front. The cast to int makes each a plain Python number; the enum type has no
    // script class, and assigning it directly would fail when the module is imported. The numbers
    // are the ones setCursor takes and Window_.cursor gives back, so the two can be compared with
    // ==: CURSOR_ARROW is 0 and CURSOR_HAND is 11.
    for (const auto& [name, value] : cursors) m.attr(name) = static_cast<int>(value);
}
