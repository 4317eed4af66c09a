// The readable side of SDL_Event (type, key, pos, wheel, text...) and the module's input constants
// with pygame's names (QUIT, K_a, KMOD_SHIFT, BUTTON_LEFT...).
#pragma once

#include <SDL.h>

#include "script/registration.h"

// The read-only fields of SDL_Event, each answered only by the event types that carry it.
void defineEventFields(py::class_<SDL_Event>& event);
// Event types, keys, modifiers and mouse buttons as module attributes, from SDL's own headers.
void registerInputConstants(py::module_& m);
