// Clock and Chrono. Chrono works on SDL's 64-bit tick count and in 64-bit differences, so that no
// duration, however large or negative, wraps into a running countdown.
#include "core/clock.h"

#include <algorithm>
#include <limits>

#include <SDL.h>

std::int64_t Clock::getAbsoluteTime() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

Chrono::Chrono(int totalTimeMs) { reset(totalTimeMs); }

void Chrono::reset(int totalTimeMs) {
    totalTime = totalTimeMs;
    startTicks = SDL_GetTicks64();
}

std::int64_t Chrono::elapsedSinceStart() const { return static_cast<std::int64_t>(SDL_GetTicks64() - startTicks); }

std::int64_t Chrono::remainingSinceStart() const { return std::int64_t{totalTime} - elapsedSinceStart(); }

int Chrono::getRemainingTime() const { return static_cast<int>(std::max<std::int64_t>(remainingSinceStart(), 0)); }

int Chrono::getElapsedTime() const {
    return static_cast<int>(std::min<std::int64_t>(elapsedSinceStart(), std::numeric_limits<int>::max()));
}

float Chrono::getPercentageElapsed() const {
    // A countdown of no length, or of a negative one, is over from its first moment.
    if (totalTime <= 0) return 1.0f;
    const float fraction = static_cast<float>(elapsedSinceStart()) / static_cast<float>(totalTime);
    return std::min(fraction, 1.0f);
}

bool Chrono::isStillRunning() const { return remainingSinceStart() > 0; }
