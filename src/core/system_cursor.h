// The mouse cursor shape: one of SDL's system cursors. SDL keeps one cursor for the whole
// process, shown over every window, so the engine holds the cursor it created in one place too.
#pragma once

#include <SDL.h>

namespace system_cursor {

// The system cursor shown, SDL_SYSTEM_CURSOR_ARROW until use() changes it.
int current();
// Creates and shows SDL's system cursor `id` (an SDL_SystemCursor value), then frees the one it
// replaces. std::invalid_argument for an id outside SDL_SystemCursor, std::runtime_error when SDL
// cannot create the cursor; either way the cursor shown stays as it was. Needs SDL video.
void use(int id);
// Frees the cursor the engine created, SDL's default cursor showing again: before SDL_Quit,
// which would free it behind the engine's back and leave it a dangling pointer.
void release();

}  // namespace system_cursor
