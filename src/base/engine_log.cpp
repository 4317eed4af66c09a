// The engine's log: one threshold and one handler for the whole process.
#include "base/engine_log.h"

#include <memory>

#include <SDL.h>

namespace {

int threshold = static_cast<int>(LogLevel::Info);
// Shared, so that a handler that replaces itself while it runs is not destroyed under its call.
std::shared_ptr<const LogHandler> handler;
thread_local bool insideHandler = false;

SDL_LogPriority sdlPriority(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return SDL_LOG_PRIORITY_DEBUG;
    case LogLevel::Info: return SDL_LOG_PRIORITY_INFO;
    case LogLevel::Warning: return SDL_LOG_PRIORITY_WARN;
    case LogLevel::Error: return SDL_LOG_PRIORITY_ERROR;
    }
    return SDL_LOG_PRIORITY_ERROR;
}

void writeToSdl(LogLevel level, const std::string& text) {
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, sdlPriority(level), "%s", text.c_str());
}

}  // namespace

void logLine(LogLevel level, const std::string& text) {
    if (static_cast<int>(level) < threshold) return;
    const std::shared_ptr<const LogHandler> current = handler;
    if (!current || insideHandler) return writeToSdl(level, text);
    insideHandler = true;
    try {
        (*current)(level, text);
    } catch (...) {
        // A line is never lost to a failing handler: it reaches SDL's output instead.
        insideHandler = false;
        return writeToSdl(level, text);
    }
    insideHandler = false;
}

void setLogThreshold(int newThreshold) { threshold = newThreshold; }

int logThreshold() { return threshold; }

void setLogHandler(LogHandler newHandler) {
    handler = newHandler ? std::make_shared<const LogHandler>(std::move(newHandler)) : nullptr;
}
