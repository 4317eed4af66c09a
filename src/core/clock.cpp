// Clock and Chrono. Chrono works on the clock's 64-bit count and in 64-bit differences, so that no
// duration, however large or negative, wraps into a running countdown.
#include "core/clock.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <SDL.h>

namespace {

// Set only by tests, which drive real time by hand.
std::optional<std::int64_t> manualTime;

}  // namespace

std::int64_t Clock::getAbsoluteTime() { return manualTime ? *manualTime : static_cast<std::int64_t>(SDL_GetTicks64()); }

std::uint32_t Clock::getTicks() { return static_cast<std::uint32_t>(getAbsoluteTime()); }

void Clock::setManualTime(std::optional<std::int64_t> ms) {
    if (ms && *ms < 0) throw std::invalid_argument("The manual time cannot be negative");
    manualTime = ms;
}

Chrono::Chrono(int totalTimeMs) { reset(totalTimeMs); }

void Chrono::reset(int totalTimeMs) {
    totalTime = totalTimeMs;
    startTicks = static_cast<std::uint64_t>(Clock::getAbsoluteTime());
}

std::int64_t Chrono::elapsedSinceStart() const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(Clock::getAbsoluteTime()) - startTicks);
}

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
