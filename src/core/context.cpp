// Engine start-up and shut-down.
#include "core/context.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "base/engine_log.h"
#include "core/random.h"
#include "core/stop_signals.h"
#include "core/system_cursor.h"
#include "graphics/gl_context.h"

namespace {

std::vector<void (*)()>& shutdownSteps() {
    static std::vector<void (*)()> steps;
    return steps;
}

// On a machine without a display server (a build or training server), SDL would find no video
// driver: its offscreen driver then gives windows an EGL context that renders to no screen, so
// headless runs need no virtual X server. A driver chosen by the environment or the script wins.
void renderOffscreenWithoutDisplay() {
#ifdef __linux__
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (noDisplay && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        logLine(LogLevel::Info, "No display: rendering offscreen");
    }
#endif
}

// SDL counts its initialisations in a byte, which 256 live contexts would wrap to zero, leaving
// it shut: overlapping contexts share the first one's initialisation instead. Video waits for the
// first window, so that a windowless simulation runs where no video driver does.
void initialiseSdl() {
    // A value chosen beforehand, by the environment or the script, stays in force.
    if (!SDL_GetHint(SDL_HINT_WINDOWS_DPI_AWARENESS)) SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    keepSdlAwayFromSignals();
    if (SDL_Init(SDL_INIT_EVENTS) < 0) throw std::runtime_error(std::string("SDL could not initialize! ") + SDL_GetError());
    if (!(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG))
        throw std::runtime_error(std::string("SDL_image could not initialize! ") + SDL_GetError());
}

}  // namespace

Context::Context(std::optional<std::uint64_t> seed) {
    logLine(LogLevel::Info, "Initializing Omra Engine");
    if (liveContexts == 0) initialiseSdl();
    engine_random::seed(seed ? *seed : engine_random::clockSeed());
    ++liveContexts;
}

Context::~Context() {
    if (--liveContexts > 0) return;
    logLine(LogLevel::Info, "Shutting down Omra Engine");
    for (void (*step)() : shutdownSteps()) step();
    if (currentGLContext) SDL_GL_DeleteContext(currentGLContext);
    gl_context::withdraw();
    system_cursor::release();
    IMG_Quit();
    SDL_Quit();
}

void Context::addShutdownStep(void (*step)()) {
    auto& steps = shutdownSteps();
    for (void (*known)() : steps)
        if (known == step) return;
    steps.push_back(step);
}

bool Context::isLive() { return liveContexts > 0; }

void Context::startVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    renderOffscreenWithoutDisplay();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) throw std::runtime_error(std::string("SDL could not initialize! ") + SDL_GetError());
}

glm::ivec4 Context::getDisplayRect(int index) {
    if (isLive()) startVideo();
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(index, &mode) != 0)
        throw std::invalid_argument("Invalid display index " + std::to_string(index) + ": " + SDL_GetError());
    return glm::ivec4(0, 0, mode.w, mode.h);
}

void Context::setSeed(std::uint64_t seed) { engine_random::seed(seed); }

std::uint64_t Context::getSeed() { return engine_random::currentSeed(); }
