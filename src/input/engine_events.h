// The seven SDL user event types through which the event manager reports clicks, long clicks and
// drags; scripts see them as the module attributes of the same names.
#pragma once

#include <SDL.h>

extern const Uint32 EVENT_CLICK;
extern const Uint32 EVENT_LONG_CLICK_BEGIN;
extern const Uint32 EVENT_LONG_CLICK_MOTION;
extern const Uint32 EVENT_LONG_CLICK_END;
extern const Uint32 EVENT_DRAG_BEGIN;
extern const Uint32 EVENT_DRAG_MOTION;
extern const Uint32 EVENT_DRAG_END;

// The engine event types are consecutive: [firstEngineEvent(), lastEngineEvent()].
inline Uint32 firstEngineEvent() { return EVENT_CLICK; }
inline Uint32 lastEngineEvent() { return EVENT_DRAG_END; }
