// The hook through which the user interface, a layer above input, tells the event manager and the
// terrain cursor which input it takes for itself. Nothing is captured while no hook is installed.
#pragma once

#include <SDL.h>

struct InputCapture {
    // Sees every event before the listeners; returns whether the interface keeps it for itself.
    bool (*capturesEvent)(const SDL_Event& event);
    // Whether the pointer belongs to the interface (over one of its windows, or dragging one).
    bool (*wantsMouse)();
};

// Installs `capture` (its functions must both be set), or removes the installed one for nullptr.
// The interface installs it when it creates its context and removes it when it destroys it.
void installInputCapture(const InputCapture* capture);

bool interfaceCapturesEvent(const SDL_Event& event);
bool interfaceWantsMouse();
