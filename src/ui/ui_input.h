// Input sharing between Dear ImGui and the engine: what the event manager and the terrain
// selector ask of the user interface. Both answer "nothing captured" while no UI manager exists.
#pragma once

#include <SDL.h>

// Feeds the event to Dear ImGui's SDL2 backend and returns whether Dear ImGui captures it: mouse
// events and the engine's mouse gestures while it wants the mouse, key presses and releases
// while it wants the keyboard. Escape also dismisses the top-most modal popup.
bool userInterfaceCapturesEvent(const SDL_Event& event);

// Whether Dear ImGui wants the mouse (the pointer is over one of its windows, or dragging one).
bool userInterfaceWantsMouse();
