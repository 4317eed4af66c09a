// Registration of the engine event types. It runs when the library loads, before any script code,
// so a script that registers no SDL user events first sees seven consecutive numbers. SDL hands
// out user event numbers from a plain counter that needs no SDL initialisation.
#include "input/engine_events.h"

// One at a time and in this order: definitions in one file are initialised top to bottom.
const Uint32 EVENT_CLICK = SDL_RegisterEvents(1);
const Uint32 EVENT_LONG_CLICK_BEGIN = SDL_RegisterEvents(1);
const Uint32 EVENT_LONG_CLICK_MOTION = SDL_RegisterEvents(1);
const Uint32 EVENT_LONG_CLICK_END = SDL_RegisterEvents(1);
const Uint32 EVENT_DRAG_BEGIN = SDL_RegisterEvents(1);
const Uint32 EVENT_DRAG_MOTION = SDL_RegisterEvents(1);
const Uint32 EVENT_DRAG_END = SDL_RegisterEvents(1);
