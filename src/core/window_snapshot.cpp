// Window::saveState and restoreState: a snapshot of the simulation kept in memory, and its rollback.
#include <stdexcept>
#include <string>

#include "base/state_bytes.h"
#include "core/class_name.h"
#include "core/clock.h"
#include "core/random.h"
#include "core/state_links.h"
#include "core/window.h"
#include "graphics/camera.h"

// Captures the simulation in a WindowState, puts it back, and converts it to and from bytes.
// saveState and readState both build a state tied to this window, and restoreState applies it if
// the window still holds the same component objects in the same order. Inside a state, components
// and states are parallel lists: entry i of one belongs to entry i of the other. The byte form
// carries no field names, so readState has to take the fields in the order writeState puts them.
std::shared_ptr<const WindowState> Window::saveState() const {
    auto state = std::make_shared<WindowState>();
    // A weak reference, so a snapshot does not keep its window alive.
    state->window = weak_from_this();
    state->simulationTime = simulationTime;
    state->simulationStep = simulationStep;
    state->simulationStepTime = simulationStepTime;
    state->stateHash = stateHash();
    state->absoluteTime = Clock::getAbsoluteTime();
    state->random = engine_random::saveState();
    // In the order of forEachInOrder, which the state hash walks.
    for (const auto* list : {&elements, &pendingElements}) {
        for (const auto& component : *list) {
            // Empty slots get no entry, so an index means the same component here and in
            // restoreState, which compares by position.
            if (!component) continue;
            state->components.push_back(component);
            state->states.push_back(component->saveState());
        }
    }
    if (camera) {
        // The camera is kept beside its pose, because restoreState puts the pose back on this
        // camera even if the window has another one by then.
        state->camera = camera;
        state->cameraPose = camera->savePose();
    }
    return state;
}

// A window whose loop is running still passes while betweenFrames is set; one that is not running
// passes whatever that flag says.
void Window::requireRestorable() const {
    if (running && !betweenFrames)
        throw std::runtime_error("A snapshot cannot be restored while the window's loop runs: restore it between advance() calls");
}

// The checks come before the first assignment, so a snapshot refused for its window or its
// component list leaves the clock, the random sequence and the components as they were.
void Window::restoreState(const WindowState& state) {
    requireRestorable();
    // If the snapshot's window is gone, lock() gives null, which differs from this, so the
    // snapshot is refused.
    if (state.window.lock().get() != static_cast<const ManagerBase*>(this))
        throw std::invalid_argument("The snapshot was taken of another window");
    std::vector<const Component*> live;
    forEachInOrder([&live](const Component& component) { live.push_back(&component); });
    if (live.size() != state.components.size())
        throw std::invalid_argument("The window has " + std::to_string(live.size()) + " components, the snapshot " +
                                    std::to_string(state.components.size()) + ": they must be the same");
    for (std::size_t i = 0; i < live.size(); ++i) {
        // Compares identity, not content: a component replaced by an equal one is refused, and so
        // is a changed order, where [A, B] against [B, A] fails at index 0.
        if (live[i] != state.components[i].get())
            throw std::invalid_argument("Component " + std::to_string(i) + " of the window (a " + className(*live[i]) +
                                        ") is not the one the snapshot was taken with (a " +
                                        className(*state.components[i]) + ")");
    }
    // A loop of its own, so that the last state has been checked before the first component is
    // changed.
    for (std::size_t i = 0; i < live.size(); ++i) state.components[i]->checkState(state.states[i].get());

    simulationTime = state.simulationTime;
    simulationStep = state.simulationStep;
    simulationStepTime = state.simulationStepTime;
    engine_random::restoreState(*state.random);
    for (std::size_t i = 0; i < live.size(); ++i) state.components[i]->restoreState(state.states[i].get());
    if (state.camera) state.camera->takePose(*state.cameraPose);
}

void Window::writeState(const WindowState& state, StateWriter& out, StateLinks& links) {
    // Set before the loop, because the components receive links when they write themselves.
    links.components = state.components;
    out.i64(state.simulationTime);
    out.i64(state.simulationStep);
    out.i32(state.simulationStepTime);
    out.u64(state.stateHash);
    out.i64(state.absoluteTime);
    engine_random::writeState(*state.random, out);
    out.count(state.components.size());
    for (std::size_t i = 0; i < state.components.size(); ++i) {
        out.string(className(*state.components[i]));
        // A component without a state is written as its class name and false, with no bytes after
        // it.
        out.boolean(state.states[i] != nullptr);
        if (!state.states[i]) continue;
        // Each within its length, so that a reader bounds what a component may read.
        StateWriter component;
        state.components[i]->writeState(*state.states[i], component, links);
        out.string(component.bytes);
    }
    out.boolean(state.cameraPose != nullptr);
    if (state.cameraPose) {
        // Written apart and then stored with its length, so that readState can step over the pose
        // of a camera it has no use for.
        StateWriter pose;
        state.cameraPose->writePose(pose);
        out.string(className(*state.cameraPose));
        out.string(pose.bytes);
    }
}

// Builds a state for the window's present components without applying it: the clock, the component
// states and the camera pose take effect when restoreState is given the result.
std::shared_ptr<WindowState> Window::readState(StateReader& in, StateLinks& links) const {
    // Units made while reading draw from the engine's random sequence: it is put back however
    // the reading ends, and the state read carries its own.
    const auto random = engine_random::saveState();
    // The destructor runs on a normal return and on an exception alike. putBack is declared after
    // random, so it is destroyed first and its reference is still valid.
    struct PutBack {
        const engine_random::GeneratorState& saved;
        ~PutBack() { engine_random::restoreState(saved); }
    } putBack{*random};
    auto state = std::make_shared<WindowState>();
    state->window = weak_from_this();
    state->simulationTime = in.i64();
    state->simulationStep = in.i64();
    state->simulationStepTime = in.i32();
    // Times and step counts may be zero, but the step length must be at least 1.
    if (state->simulationTime < 0 || state->simulationStep < 0 || state->simulationStepTime <= 0)
        StateReader::fail("its clock is not one a window runs");
    state->stateHash = in.u64();
    state->absoluteTime = in.i64();
    // What to add to a saved absolute time to place it on the present clock: saved at 5000 and
    // read at 12000, the shift is 7000.
    links.absoluteTimeShift = Clock::getAbsoluteTime() - state->absoluteTime;
    links.simulationTime = state->simulationTime;
    links.absoluteTime = state->absoluteTime;
    state->random = engine_random::readState(in);

    for (const auto* list : {&elements, &pendingElements})
        for (const auto& component : *list)
            if (component) state->components.push_back(component);
    links.components = state->components;
    const std::size_t saved = in.count();
    // Checked before the loop, which indexes the window's components with the saved count.
    if (saved != state->components.size())
        throw std::invalid_argument("The window has " + std::to_string(state->components.size()) + " components, the snapshot " +
                                    std::to_string(saved) + ": they must be the same");
    for (std::size_t i = 0; i < saved; ++i) {
        const std::string savedClass = in.string();
        const Component& component = *state->components[i];
        if (savedClass != className(component))
            throw std::invalid_argument("Component " + std::to_string(i) + " of the window is a " + className(component) +
                                        ", the snapshot's a " + savedClass);
        if (!in.boolean()) {
            state->states.push_back(nullptr);
            continue;
        }
        const std::string bytes = in.string();
        StateReader componentIn(bytes);
        state->states.push_back(component.readState(componentIn, links));
        componentIn.expectEnd();
        // Filed under its component; a component saved without a state gets no entry, since the
        // loop has already moved on.
        links.readStates[&component] = state->states.back();
    }
    if (in.boolean()) {
        const std::string savedClass = in.string();
        // Read even when the pose is not used, so that the reader stands at the right place for
        // what follows.
        const std::string pose = in.string();
        // A pose is put on the window's camera as it is now, when that is of the class it was
        // saved from; a window without one (a windowless one) leaves it.
        if (camera && className(*camera) == savedClass) {
            StateReader poseIn(pose);
            state->camera = camera;
            state->cameraPose = camera->readPose(poseIn);
            poseIn.expectEnd();
        }
    }
    links.finishReading(in);
    in.expectEnd();
    // Run once the input is used up and the states exist. Random numbers drawn here are undone
    // too, because putBack is still alive.
    for (const auto& link : links.afterReading) link();
    return state;
}
