// The module entry: pybind11's standard entry checks the interpreter version, then every
// subsystem registers its script classes in an order where bases come before derived classes
// and vector types before any default argument that is a vector. Every type a signature names is
// registered before that signature, so that the generated type stubs name the Python class.
#include <dlfcn.h>

#include "script/registration.h"

namespace {

// The pure-Python submodules (omraengine.relay, ...) sit in a folder omraengine/ beside the
// module in the build tree, where the module is a plain extension with no __path__ of its own.
// Installed, the module is the package's __init__ and the import system gives it the package's.
void findSubmodules(py::module_& m) {
    if (py::hasattr(m, "__path__")) return;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&findSubmodules), &info) == 0 || !info.dli_fname) return;
    const py::module_ path = py::module_::import("os.path");
    const py::object file = path.attr("abspath")(py::str(info.dli_fname));
    if (py::str(path.attr("basename")(file)).cast<std::string>().rfind("__init__.", 0) == 0) return;
    py::list folders;
    folders.append(path.attr("join")(path.attr("dirname")(file), "omraengine"));
    m.attr("__path__") = folders;
}

}  // namespace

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
        "The submodule omraengine.imgui holds the Dear ImGui widgets for UIElement.buildFrame;\n"
        "python -m omraengine.relay runs a relay for multiplayer matches (NetRelay).";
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
    findSubmodules(m);
}
