// The module entry: pybind11's standard entry checks the interpreter version, then every
// subsystem registers its script classes in an order where bases come before derived classes
// and vector types before any default argument that is a vector. Every type a signature names is
// registered before that signature, so that the generated type stubs name the Python class.
#include "script/registration.h"

PYBIND11_MODULE(omraengine, m) {
    m.doc() =
        "A real-time strategy game engine: terrain, sprite units, input gestures, timers and a Dear ImGui\n"
        "interface, driven from Python.\n\n"
        "Create a Context, open a Window_, create its components with window.create(Class, ...)\n"
        "(EventManager, TimerManager, Heightmap, UnitManager, UnitSelector, UIManager_) and call run().\n"
        "OpenGL belongs to the thread that created the window: from any other thread, a call that needs\n"
        "it raises RuntimeError.\n"
        "Units: distances and positions in world units (one terrain cell is one unit, z up), screen\n"
        "positions and sizes in pixels from the window's top-left corner, times in milliseconds unless a\n"
        "name says seconds, angles in degrees (orientedAngle: radians). Bad values raise ValueError,\n"
        "indices out of range IndexError, misuse RuntimeError, wrong argument types TypeError.\n\n"
        "Gesture event types, module constants read from an SDL_Event's first 4 bytes: EVENT_CLICK,\n"
        "EVENT_LONG_CLICK_BEGIN, EVENT_LONG_CLICK_MOTION, EVENT_LONG_CLICK_END, EVENT_DRAG_BEGIN,\n"
        "EVENT_DRAG_MOTION, EVENT_DRAG_END.\n\n"
        "The submodule omraengine.imgui holds the Dear ImGui widgets for UIElement.buildFrame.";
    registerVectorTypes(m);
    registerVectorFunctions(m);
    registerManagedElements(m);
    registerTestManagers(m);
    registerCamera(m);
    registerComponent(m);
    registerContext(m);
    registerWindow(m);
    registerSnapshots(m);
    registerManagedElementWindow(m);
    registerClocks(m);
    registerColor(m);
    registerDelegate(m);
    registerTimers(m);
    registerEventListeners(m);
    registerEventManager(m);
    registerHeightmap(m);
    registerHeightmapSelector(m);
    registerUnitAssets(m);
    registerUnits(m);
    registerUnitArrays(m);
    registerAudio(m);
    registerHeightmapCamera(m);
    registerUnitSelector(m);
    registerWorldOverlay(m);
    registerTexture(m);
    registerUserInterface(m);
    registerFogAndMinimap(m);
    registerPlots(m);
    registerNet(m);
    registerImGuiBindings(m);
    registerResources(m);
    registerLogging(m);
    nameSetters(m);
    // The build passes the version pyproject.toml gives, so that the module and the wheel agree.
    m.attr("__version__") = OMRA_VERSION;
    // The pure-Python submodules (omraengine.envs, ...) live in a folder named omraengine: inside
    // the installed package, where this module is its __init__, they are found already; a dev
    // build's module is a plain file beside that folder, so it is made a package pointing there.
    if (!py::hasattr(m, "__path__")) {
        py::object path = py::module_::import("os").attr("path");
        py::list folders;
        folders.append(path.attr("join")(path.attr("dirname")(m.attr("__file__")), "omraengine"));
        m.attr("__path__") = folders;
    }
}
