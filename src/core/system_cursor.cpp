// The process's one engine-created SDL cursor.
#include "core/system_cursor.h"

#include <stdexcept>
#include <string>

namespace {

SDL_Cursor* created = nullptr;
int shown = SDL_SYSTEM_CURSOR_ARROW;

}  // namespace

namespace system_cursor {

int current() { return shown; }

void use(int id) {
    if (id < 0 || id >= SDL_NUM_SYSTEM_CURSORS) {
        throw std::invalid_argument("Unknown system cursor " + std::to_string(id) + ": expected one of the CURSOR_ constants (0 to " +
                                    std::to_string(SDL_NUM_SYSTEM_CURSORS - 1) + ")");
    }
    SDL_Cursor* cursor = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(id));
    if (!cursor) throw std::runtime_error(std::string("Unable to create the system cursor: ") + SDL_GetError());
    SDL_SetCursor(cursor);
    // Freed after the new one shows: SDL would otherwise show its default cursor in between.
    if (created) SDL_FreeCursor(created);
    created = cursor;
    shown = id;
}

void release() {
    if (created) SDL_FreeCursor(created);
    created = nullptr;
    shown = SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace system_cursor
