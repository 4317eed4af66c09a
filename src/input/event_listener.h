// Event listeners: the script's way to receive input. A script subclass overrides handleEvent
// through the script layer's trampoline.
#pragma once

#include <memory>

#include <SDL.h>

#include "core/delegate.h"
#include "core/managed_element.h"

class EventManager;

class EventListener : public ManagedElement {
public:
    explicit EventListener(std::shared_ptr<EventManager> eventManager);

    // Returns whether the event was handled; a handled event is offered to no older listener and
    // escapes the engine's own Escape and gesture handling. The default handles nothing.
    virtual bool handleEvent(std::shared_ptr<Window> window, SDL_Event& event);
    // Empties onSetActive and closes it to new bindings before leaving the manager.
    void deleteElement() override;

    // Broadcasts onSetActive on every assignment, also when the value does not change.
    void setActive(bool value);
    bool isActive() const { return active; }

    bool active = true;
    Delegate onSetActive;
};
