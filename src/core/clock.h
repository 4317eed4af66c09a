// Real-time utilities for scripts, on SDL's millisecond tick count: the absolute time and a countdown.
#pragma once

#include <cstdint>

class Clock {
public:
    // Milliseconds since SDL was initialised, in 64 bits: a 32-bit count turns negative after
    // 24.8 days.
    static std::int64_t getAbsoluteTime();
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
