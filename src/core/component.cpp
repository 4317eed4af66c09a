// Components: how they reach their window, and default per-frame operations that do nothing,
// so that components override only what they need.
#include "core/component.h"

#include "base/state_hasher.h"
#include "core/window.h"

namespace {

// A closed window runs no loop again: a component made for it would never be called, and one that
// draws would find no OpenGL context.
std::shared_ptr<ManagerBase> openWindow(std::shared_ptr<Window> window) {
    if (window) window->requireOpen();
    return std::static_pointer_cast<ManagerBase>(std::move(window));
}

}  // namespace

Component::Component(std::shared_ptr<Window> window) : ManagedElement(openWindow(std::move(window))) {}

std::shared_ptr<Window> Component::getWindow() { return std::dynamic_pointer_cast<Window>(getManager()); }

void Component::updateSimulation(int) {}
void Component::update(int, Camera*) {}
void Component::render(Camera*) {}
bool Component::needsAnotherFrame() const { return false; }
void Component::prepareScreenQueries(Camera&) {}
void Component::renderSceneDepth(Camera&) {}
void Component::hashState(StateHasher& hasher) const { hasher.addString("component"); }
std::shared_ptr<ComponentState> Component::saveState() const { return nullptr; }
void Component::checkState(const ComponentState*) const {}
void Component::restoreState(const ComponentState*) {}
void Component::writeState(const ComponentState&, StateWriter&, StateLinks&) const {}
std::shared_ptr<ComponentState> Component::readState(StateReader&, StateLinks&) const { return nullptr; }

bool Component::holdsNextStep(int) { return false; }
