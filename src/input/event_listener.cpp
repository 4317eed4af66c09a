// Event listeners: activation, deletion, and the call into a script's handleEvent_.
#include "input/event_listener.h"

#include <utility>

#include "core/window.h"
#include "input/event_manager.h"

EventListener::EventListener(std::shared_ptr<EventManager> eventManager)
    : ManagedElement(std::static_pointer_cast<ManagerBase>(std::move(eventManager))) {}

bool EventListener::handleEvent(std::shared_ptr<Window>, SDL_Event&) { return false; }

void EventListener::setActive(bool value) {
    active = value;
    onSetActive.broadcast(py::tuple());
}

void EventListener::deleteElement() {
    if (deleted) return;
    // Releasing a callback may run script code (a finaliser) that deletes this listener or drops
    // the last reference to it: hold the script object so `this` outlives the release.
    py::object keepAlive = scriptObject;
    onSetActive.close();
    if (!deleted) ManagedElement::deleteElement();
}

bool PyEventListener::handleEvent(std::shared_ptr<Window> window, SDL_Event& event) {
    py::gil_scoped_acquire gil;
    py::function override = py::get_override(static_cast<const EventListener*>(this), "handleEvent_");
    if (!override) return EventListener::handleEvent(std::move(window), event);
    py::object result = override(py::cast(std::move(window)), py::cast(event, py::return_value_policy::copy));
    return result.cast<bool>();
}
