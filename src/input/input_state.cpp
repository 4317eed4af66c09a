// SDL's keyboard and mouse state, read without a window: SDL keeps it for the whole process.
#include "input/input_state.h"

#include <stdexcept>
#include <string>

namespace input_state {

namespace {
// SDL's highest mouse button number: its button mask is 32 bits wide.
constexpr int lastMouseButton = 32;
constexpr long long lastCharacterCode = 0x10FFFF;
}  // namespace

bool isKeycode(long long key) {
    if (key >= 0 && key <= lastCharacterCode) return true;
    const long long scancode = key & ~static_cast<long long>(SDLK_SCANCODE_MASK);
    return (key & SDLK_SCANCODE_MASK) != 0 && scancode >= 0 && scancode < SDL_NUM_SCANCODES;
}

bool isKeyPressed(long long key) {
    if (!isKeycode(key))
        throw std::invalid_argument("isKeyPressed(): " + std::to_string(key) +
                                    " is not an SDL keycode (a character code from 0 to 0x10FFFF, or a scancode with bit 30 set)");
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(key));
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    int count = 0;
    const Uint8* held = SDL_GetKeyboardState(&count);
    return scancode < count && held[scancode] != 0;
}

int modifiers() { return static_cast<int>(SDL_GetModState()); }

glm::ivec2 mousePosition() {
    glm::ivec2 position(0, 0);
    SDL_GetMouseState(&position.x, &position.y);
    return position;
}

std::vector<int> mouseButtons() {
    const Uint32 mask = SDL_GetMouseState(nullptr, nullptr);
    std::vector<int> held;
    for (int button = 1; button <= lastMouseButton; ++button)
        if (mask & (1u << (button - 1))) held.push_back(button);
    return held;
}

}  // namespace input_state
