// Component: a managed element of a window, with the three operations the main loop calls.
#pragma once

#include <memory>

#include "core/managed_element.h"

class Camera;

class Component : public ManagedElement {
public:
    // std::runtime_error for a window whose main loop has ended.
    explicit Component(std::shared_ptr<Window> window);

    // The managing window, or empty once it is gone.
    std::shared_ptr<Window> getWindow() override;

    // Called on every component before each simulation step begins: what must happen between two
    // steps whether or not a frame comes between them (replayed input).
    virtual void prepareSimulationStep() {}
    // Called once per fixed simulation step, with the step length in milliseconds.
    virtual void updateSimulation(int msSimulationStep);
    // Called once per rendered frame, before rendering, with the real duration of the last frame.
    virtual void update(int msElapsed, Camera* camera);
    // Called once per rendered frame while the window's scene frame buffer is bound.
    virtual void render(Camera* camera);
};
