// The engine-wide initialisation scope.
#pragma once

#include <SDL.h>
#include <glm/glm.hpp>

// Initialises SDL video and SDL_image for as long as it lives; a window refuses to exist without it.
// When several Context objects overlap (a script that makes a second one, or one kept alive a while
// by a traceback), the engine shuts down with the last of them, never under a living one.
class Context {
public:
    Context();
    ~Context();

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // (0, 0, width, height) of the desktop mode of display `index`.
    static glm::ivec4 getDisplayRect(int index = 0);

private:
    static inline int liveContexts = 0;
};
