// The engine-wide initialisation scope.
#pragma once

#include <cstdint>
#include <optional>

#include <SDL.h>
#include <glm/glm.hpp>

// Initialises SDL and SDL_image for as long as it lives, and SDL video when the first window
// opens; a window, windowless or not, refuses to exist without it.
// When several Context objects overlap (a script that makes a second one, or one kept alive a while
// by a traceback), the engine shuts down with the last of them, never under a living one.
class Context {
public:
    // With a seed, every random draw the engine makes follows from it, so that the same script
    // with the same inputs runs the same way every time; without one the seed comes from the
    // clock. The seed is taken once SDL is up: a Context that fails to start changes nothing.
    explicit Context(std::optional<std::uint64_t> seed = std::nullopt);
    ~Context();

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Whether a Context lives: what every window requires.
    static bool isLive();
    // Starts SDL video if it is not running yet: std::runtime_error when no driver starts. With
    // no display to show on, windows render offscreen.
    static void startVideo();

    // (0, 0, width, height) of the desktop mode of display `index`.
    static glm::ivec4 getDisplayRect(int index = 0);

    // Restarts the engine's random draws from `seed`, e.g. before each match of a series.
    static void setSeed(std::uint64_t seed);
    // The seed the draws last started from (given, or chosen from the clock).
    static std::uint64_t getSeed();

    // Adds a step that the shutdown of the last Context runs before SDL quits (a subsystem
    // above this layer, the audio mixer, closes itself there); a step added twice runs once.
    // Steps run in the order they were added, and stay for later Contexts.
    static void addShutdownStep(void (*step)());

private:
    static inline int liveContexts = 0;
};
