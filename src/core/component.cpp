// Components: how they reach their window, and default per-frame operations that do nothing,
// so that components override only what they need.
#include "core/component.h"

#include "core/window.h"

Component::Component(std::shared_ptr<Window> window)
    : ManagedElement(std::static_pointer_cast<ManagerBase>(window)) {}

std::shared_ptr<Window> Component::getWindow() { return std::dynamic_pointer_cast<Window>(getManager()); }

void Component::updateSimulation(int) {}
void Component::update(int, Camera*) {}
void Component::render(Camera*) {}
bool Component::needsAnotherFrame() const { return false; }
void Component::prepareScreenQueries(Camera&) {}
void Component::renderSceneDepth(Camera&) {}
