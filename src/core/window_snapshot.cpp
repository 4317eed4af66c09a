// Window::saveState and restoreState: a snapshot of the simulation kept in memory, and its rollback.
#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/random.h"
#include "core/window.h"
#include "graphics/camera.h"

namespace {

// The C++ class of a component, as a reader of an error message knows it.
std::string className(const Component& component) {
    const char* mangled = typeid(component).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

}  // namespace

std::shared_ptr<const WindowState> Window::saveState() const {
    auto state = std::make_shared<WindowState>();
    state->window = weak_from_this();
    state->simulationTime = simulationTime;
    state->simulationStep = simulationStep;
    state->simulationStepTime = simulationStepTime;
    state->stateHash = stateHash();
    state->random = engine_random::saveState();
    // In the order of forEachInOrder, which the state hash walks.
    for (const auto* list : {&elements, &pendingElements}) {
        for (const auto& component : *list) {
            if (!component) continue;
            state->components.push_back(component);
            state->states.push_back(component->saveState());
        }
    }
    if (camera) {
        state->camera = camera;
        state->cameraPose = camera->savePose();
    }
    return state;
}

void Window::restoreState(const WindowState& state) {
    if (running) throw std::runtime_error("A snapshot cannot be restored while the window's loop runs: restore it between advance() calls");
    if (state.window.lock().get() != static_cast<const ManagerBase*>(this))
        throw std::invalid_argument("The snapshot was taken of another window");
    std::vector<const Component*> live;
    forEachInOrder([&live](const Component& component) { live.push_back(&component); });
    if (live.size() != state.components.size())
        throw std::invalid_argument("The window has " + std::to_string(live.size()) + " components, the snapshot " +
                                    std::to_string(state.components.size()) + ": they must be the same");
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (live[i] != state.components[i].get())
            throw std::invalid_argument("Component " + std::to_string(i) + " of the window (a " + className(*live[i]) +
                                        ") is not the one the snapshot was taken with (a " +
                                        className(*state.components[i]) + ")");
    }
    for (std::size_t i = 0; i < live.size(); ++i) state.components[i]->checkState(state.states[i].get());

    simulationTime = state.simulationTime;
    simulationStep = state.simulationStep;
    simulationStepTime = state.simulationStepTime;
    engine_random::restoreState(*state.random);
    for (std::size_t i = 0; i < live.size(); ++i) state.components[i]->restoreState(state.states[i].get());
    if (state.camera) state.camera->takePose(*state.cameraPose);
}
