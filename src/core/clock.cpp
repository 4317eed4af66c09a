// Clock and Chrono. Differences of tick counts are taken in 32-bit signed arithmetic, so they
// stay right across the tick counter's wrap-around.
#include "core/clock.h"

#include <SDL.h>

int Clock::getAbsoluteTime() { return static_cast<int>(SDL_GetTicks()); }

Chrono::Chrono(int totalTimeMs) { reset(totalTimeMs); }

void Chrono::reset(int totalTimeMs) {
    totalTime = totalTimeMs;
    startTicks = SDL_GetTicks();
}

int Chrono::elapsedSinceStart() const { return static_cast<int>(SDL_GetTicks() - startTicks); }

int Chrono::getRemainingTime() const {
    const int remaining = static_cast<int>(static_cast<std::uint32_t>(totalTime) - static_cast<std::uint32_t>(elapsedSinceStart()));
    return remaining < 0 ? 0 : remaining;
}

int Chrono::getElapsedTime() const { return elapsedSinceStart(); }

float Chrono::getPercentageElapsed() const {
    const int elapsed = elapsedSinceStart();
    // A countdown of no length is over from its first moment, even before a millisecond passed.
    if (totalTime == 0) return 1.0f;
    const float fraction = static_cast<float>(elapsed) / static_cast<float>(totalTime);
    return fraction > 1.0f ? 1.0f : fraction;
}

bool Chrono::isStillRunning() const {
    return static_cast<int>(static_cast<std::uint32_t>(totalTime) - static_cast<std::uint32_t>(elapsedSinceStart())) > 0;
}
