// The tick sources, Clock and Chrono. Chrono works on the clock's 64-bit count and in 64-bit
// differences, so that no duration, however large or negative, wraps into a running countdown.
#include "core/clock.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <SDL.h>

namespace {

class SdlTickSource final : public TickSource {
public:
    std::int64_t now() const override { return static_cast<std::int64_t>(SDL_GetTicks64()); }
};

const SdlTickSource sdlTicks;
const TickSource* installedSource = &sdlTicks;
// The source Clock::setManualTime installs.
ManualTickSource manualTicks;

}  // namespace

std::int64_t Clock::getAbsoluteTime() { return installedSource->now(); }

int Clock::msBetween(std::int64_t earlier, std::int64_t later) {
    // Unsigned: the difference of any two counts is defined, and casts back to the signed one.
    const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier));
    return static_cast<int>(std::clamp<std::int64_t>(difference, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Clock::setTickSource(const TickSource* source) { installedSource = source ? source : &sdlTicks; }

void Clock::setManualTime(std::optional<std::int64_t> ms) {
    if (ms && *ms < 0) throw std::invalid_argument("The manual time cannot be negative");
    if (!ms) {
        setTickSource(nullptr);
        return;
    }
    manualTicks.set(*ms);
    setTickSource(&manualTicks);
}

Chrono::Chrono(int totalTimeMs) { reset(totalTimeMs); }

void Chrono::reset(int totalTimeMs) {
    totalTime = totalTimeMs;
    startTicks = Clock::getAbsoluteTime();
}

std::int64_t Chrono::elapsedSinceStart() const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(Clock::getAbsoluteTime()) - static_cast<std::uint64_t>(startTicks));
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
