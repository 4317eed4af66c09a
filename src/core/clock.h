// Real-time utilities for scripts and the engine, on a replaceable millisecond tick source: the
// absolute time and a countdown. The engine's own real-time readings (the real-time loop's pacing,
// gesture timing, absolute timers) come from here too, so that a test can drive them exactly.
#pragma once

#include <cstdint>
#include <optional>

// Where the engine reads real time, in milliseconds on a 64-bit count that never wraps: SDL's
// tick count unless a test installs a source of its own, whose time moves only when it says so.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::int64_t now() const = 0;
};

// A tick source that reads what it was last set to.
class ManualTickSource final : public TickSource {
public:
    explicit ManualTickSource(std::int64_t ms = 0) : ms(ms) {}
    std::int64_t now() const override { return ms; }
    void set(std::int64_t newMs) { ms = newMs; }

private:
    std::int64_t ms;
};

class Clock {
public:
    // Milliseconds from the installed tick source: since SDL was initialised, by default.
    static std::int64_t getAbsoluteTime();
    // The milliseconds from `earlier` to `later` as the int a frame time is kept in, saturated.
    static int msBetween(std::int64_t earlier, std::int64_t later);
    // Reads time from `source` from now on (which must outlive its use), or from SDL for nullptr.
    static void setTickSource(const TickSource* source);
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
    std::int64_t startTicks = 0;
};
