// Component: a managed element of a window, with the three operations the main loop calls.
#pragma once

#include <memory>

#include "core/managed_element.h"

class Camera;
class StateHasher;
class StateLinks;
class StateReader;
class StateWriter;

// What a component saves of its simulated values for a snapshot (Window::saveState): each
// component derives its own, and only it reads it back.
struct ComponentState {
    virtual ~ComponentState() = default;
};

class Component : public ManagedElement {
public:
    // std::runtime_error for a window whose main loop has ended.
    explicit Component(std::shared_ptr<Window> window);

    // The managing window, or empty once it is gone.
    std::shared_ptr<Window> getWindow() override;

    // Called on every component before each simulation step begins: what must happen between two
    // steps whether or not a frame comes between them (replayed input).
    virtual void prepareSimulationStep() {}
    // Asked by the loop before each simulation step: true holds the step back (a network session
    // waiting for the other players' commands). It may block up to `maxWaitMs` milliseconds on
    // what it waits for, so that a loop without frames sleeps instead of spinning; the loop asks
    // again later (after a frame, when it renders any). The default never holds.
    virtual bool holdsNextStep(int maxWaitMs);
    // Called once per fixed simulation step, with the step length in milliseconds.
    virtual void updateSimulation(int msSimulationStep);
    // Called once per rendered frame, before rendering, with the real duration of the last frame.
    virtual void update(int msElapsed, Camera* camera);
    // Called once per rendered frame while the window's scene frame buffer is bound.
    virtual void render(Camera* camera);

    // Whether the last frame left out something the next one will show (a window the user
    // interface sizes from its content appears in its second frame): a run's last frame is
    // followed by more, without steps, until no component asks for one.
    virtual bool needsAnotherFrame() const;

    // What a screen-space query reads, brought up to date between frames (the window does this
    // in fast-forward, where frames are drawn only now and then). Neither calls script code,
    // and both give what the next frame's update and render would: they are idempotent.
    // Prepares what the component's screen-space answers depend on for `camera` as it is now.
    virtual void prepareScreenQueries(Camera& camera);
    // Draws the component's share of the scene's depth, while the window's scene frame buffer is
    // bound with colour writes off.
    virtual void renderSceneDepth(Camera& camera);

    // Feeds what the component simulates into the window's state hash (Window::stateHash), its
    // kind first: every value a simulation step reads or writes, none that only frames derive.
    // The default is a component without simulated values of its own.
    virtual void hashState(StateHasher& hasher) const;

    // The snapshot of what hashState covers, kept in memory (script objects and callables by
    // reference); null for a component without simulated values, the default.
    virtual std::shared_ptr<ComponentState> saveState() const;
    // std::invalid_argument, saying what differs, when `state` (from this component's saveState)
    // cannot be put back as it is now; changes nothing. The default accepts.
    virtual void checkState(const ComponentState* state) const;
    // Puts back what saveState saved; called only after checkState accepted it.
    virtual void restoreState(const ComponentState* state);

    // A saved state (from this component's class) as bytes, with what it refers to outside
    // itself through `links`; std::invalid_argument, naming what holds it, for something that
    // cannot be written (a callable the script layer cannot save). The default writes nothing.
    virtual void writeState(const ComponentState& state, StateWriter& out, StateLinks& links) const;
    // A state of this component read back from what writeState wrote, made anew (a unit of the
    // bytes is a new unit): restoreState then puts it back as it does a snapshot's. Changes
    // nothing of the component; StateFormatError for bytes this build did not write. The default
    // reads nothing and gives null.
    virtual std::shared_ptr<ComponentState> readState(StateReader& in, StateLinks& links) const;
};
