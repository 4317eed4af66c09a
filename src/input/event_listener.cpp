// Event listeners: activation and deletion.
#include "input/event_listener.h"

#include <utility>

#include "core/window.h"
#include "input/event_manager.h"

EventListener::EventListener(std::shared_ptr<EventManager> eventManager)
    : ManagedElement(std::static_pointer_cast<ManagerBase>(std::move(eventManager))) {}

bool EventListener::handleEvent(std::shared_ptr<Window>, SDL_Event&) { return false; }

void EventListener::setActive(bool value) {
    active = value;
    onSetActive.broadcast();
}

void EventListener::deleteElement() {
    if (deleted) return;
    // Releasing a callback may run script code (a finaliser) that deletes this listener or drops
    // the last reference to it: the script object is held here, and released last, so that
    // `this` outlives the release.
    ScriptHandle keepAlive = std::move(scriptHandle);
    onSetActive.close();
    if (!deleted) ManagedElement::deleteElement();
}
