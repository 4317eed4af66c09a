// Real-time utilities for scripts and the engine, on SDL's millisecond tick count: the absolute
// time and a countdown. The engine's own real-time readings (the real-time loop's pacing, gesture
// timing) come from here too, so that a test can set the time by hand and drive them exactly.
#pragma once

#include <cstdint>
#include <optional>

class Clock {
public:
    // Milliseconds since SDL was initialised, in 64 bits: a 32-bit count turns negative after
    // 24.8 days. While a manual time is set, that time instead.
    static std::int64_t getAbsoluteTime();
    // The same count in 32 bits, wrapping as SDL_GetTicks does: what differences of a few
    // milliseconds are taken on.
    static std::uint32_t getTicks();
    // For tests: the clock reads `ms` from now on, until another time is set, or SDL's count
    // again for std::nullopt. std::invalid_argument for a negative time.
    static void setManualTime(std::optional<std::int64_t> ms);
};

// A countdown started with a duration; it never stops by itself, it only runs out.
class Chrono {
public:
    explicit Chrono(int totalTimeMs);

    void reset(int totalTimeMs);
    int getRemainingTime() const;
    int getTotalTime() const { return totalTime; }
    int getElapsedTime() const;
    float getPercentageElapsed() const;
    bool isStillRunning() const;

private:
    std::int64_t elapsedSinceStart() const;
    std::int64_t remainingSinceStart() const;

    int totalTime = 0;
    std::uint64_t startTicks = 0;
};
