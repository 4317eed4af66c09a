// Timers that call callables after a delay or periodically, on simulation or real time.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "core/callback.h"
#include "core/component.h"

class Timer {
public:
    Timer() = default;
    // `tickRateSeconds` is converted to whole milliseconds, truncated toward zero.
    Timer(std::shared_ptr<Callback> callback, float tickRateSeconds, bool loop, bool absolute);

    // Releasing the callable may run script code (a finaliser): it leaves the timer first.
    void cancel() { std::shared_ptr<Callback> released = std::move(callback); }
    bool isActive() const { return static_cast<bool>(callback); }

    static int toMilliseconds(float seconds);

    std::shared_ptr<Callback> callback;
    int tickRate = -1;
    bool loop = false;
    bool absolute = false;
};

class TimerManager : public Component {
public:
    using TimerList = std::list<std::shared_ptr<Timer>>;
    // Due times in milliseconds, 64-bit so that a time plus a tick rate near the int limit cannot
    // wrap. Equal due times keep their insertion order.
    using TimerQueue = std::multimap<std::int64_t, std::shared_ptr<Timer>>;

    using Component::Component;

    // Returns the timer, or null when it is inactive or has no window to be timed against.
    std::shared_ptr<Timer> addTimer(std::shared_ptr<Timer> timer);

    void updateSimulation(int msSimulationStep) override;
    void update(int msElapsed, Camera* camera) override;
    // The timers of simulated time, in the order they run: due time (none for every-step ones),
    // period, loop, active. Timers of real time are left out: their due times follow the
    // machine's clock and frames, which the simulation does not.
    void hashState(StateHasher& hasher) const override;
    // Every timer of the four lists, with its due time, period, loop flag and callable (by
    // reference): a restore puts back the same Timer objects as they were, and drops the timers
    // added since.
    std::shared_ptr<ComponentState> saveState() const override;
    void restoreState(const ComponentState* state) override;
    // Each timer with its callable's slot; the timers read back are new Timer objects.
    void writeState(const ComponentState& state, StateWriter& out, StateLinks& links) const override;
    std::shared_ptr<ComponentState> readState(StateReader& in, StateLinks& links) const override;

    TimerList everyStepTimers;
    TimerQueue simulationTimers;
    TimerList everyFrameTimers;
    TimerQueue absoluteTimers;

private:
    static void runTimers(TimerList& list, TimerQueue& queue, std::int64_t now);
};
