// Input sharing between Dear ImGui and the engine: what the event manager and the terrain
// selector ask of the user interface, through the input layer's capture hook, which the UI
// manager installs while its Dear ImGui context exists.
#pragma once

#include "input/input_capture.h"

// Feeds each event to Dear ImGui's SDL2 backend and answers whether Dear ImGui captures it: mouse
// events and the engine's mouse gestures while it wants the mouse, key presses and releases
// while it wants the keyboard. Escape also dismisses the top-most modal popup. Whether it wants
// the mouse: the pointer is over one of its windows, or dragging one. Both answer "nothing
// captured" while no Dear ImGui context is current.
extern const InputCapture dearImGuiInputCapture;
