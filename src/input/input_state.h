// What the keyboard and the mouse hold now, as SDL last saw them: the state behind the event
// manager's isKeyPressed, modifiers, mousePosition and mouseButtons. SDL updates it whenever the
// event queue is pumped, which the event manager does once per frame.
#pragma once

#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

namespace input_state {

// Whether `key` is an SDL keycode at all: a character code (0 to 0x10FFFF) or a scancode with
// SDLK_SCANCODE_MASK set. Whether this keyboard has that key is another question.
bool isKeycode(long long key);
// Whether the key with keycode `key` is held; false for a keycode this keyboard has no key for.
// std::invalid_argument for a value that is no keycode (isKeycode).
bool isKeyPressed(long long key);
// SDL's modifier state: a mask of KMOD_ bits.
int modifiers();
// The pointer in pixels of the window with the mouse focus.
glm::ivec2 mousePosition();
// The buttons held, in ascending order of SDL's button numbers (SDL_BUTTON_LEFT first).
std::vector<int> mouseButtons();

}  // namespace input_state
