// Timer scheduling: every-step and every-frame lists, and due-time queues with catch-up of the
// periods missed since the last examination.
#include "core/timer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <SDL.h>

#include "base/saturated.h"
#include "base/state_bytes.h"
#include "base/state_hasher.h"
#include "core/clock.h"
#include "core/state_links.h"
#include "core/window.h"

int Timer::toMilliseconds(float seconds) {
    const float milliseconds = seconds * 1000.0f;
    if (std::isnan(milliseconds) || milliseconds >= 2147483648.0f)
        throw std::invalid_argument("The timer tick rate must be a number of seconds below 2147483.648");
    const int truncated = static_cast<int>(milliseconds);
    if (truncated < 0) throw std::invalid_argument("The timer tick rate cannot be negative");
    return truncated;
}

Timer::Timer(std::shared_ptr<Callback> callback, float tickRateSeconds, bool loop, bool absolute)
    : callback(std::move(callback)), tickRate(toMilliseconds(tickRateSeconds)), loop(loop), absolute(absolute) {}

std::shared_ptr<Timer> TimerManager::addTimer(std::shared_ptr<Timer> timer) {
    if (!timer || !timer->isActive() || timer->tickRate < 0) return nullptr;
    if (timer->absolute) {
        if (timer->tickRate == 0) everyFrameTimers.push_back(timer);
        else absoluteTimers.emplace(Clock::getAbsoluteTime() + timer->tickRate, timer);
        return timer;
    }
    if (timer->tickRate == 0) {
        everyStepTimers.push_back(timer);
        return timer;
    }
    auto window = getWindow();
    if (!window) return nullptr;
    simulationTimers.emplace(std::int64_t{window->simulationTime} + timer->tickRate, timer);
    return timer;
}

void TimerManager::updateSimulation(int) {
    auto window = getWindow();
    if (!window) return;
    runTimers(everyStepTimers, simulationTimers, window->simulationTime);
}

void TimerManager::update(int, Camera*) { runTimers(everyFrameTimers, absoluteTimers, Clock::getAbsoluteTime()); }

namespace {

// Calls the timer's callback once; a one-shot timer is spent by the call.
void fire(Timer& timer) {
    // Held: the callable may cancel the timer, or give it another callable, while it runs.
    std::shared_ptr<Callback> callback = timer.callback;
    callback->call();
    if (!timer.loop) timer.cancel();
}

}  // namespace

void TimerManager::runTimers(TimerList& list, TimerQueue& queue, std::int64_t now) {
    // The next element is taken after each call, so timers appended by a callback run in this walk.
    for (auto it = list.begin(); it != list.end();) {
        std::shared_ptr<Timer> timer = *it;
        if (timer->isActive()) fire(*timer);
        it = timer->isActive() ? std::next(it) : list.erase(it);
    }
    while (!queue.empty() && queue.begin()->first < now) {
        const std::int64_t due = queue.begin()->first;
        std::shared_ptr<Timer> timer = std::move(queue.begin()->second);
        queue.erase(queue.begin());
        // Queued timers have a positive tick rate, so the next due time lies beyond `now` and
        // every pass of this loop removes one entry that was due.
        const std::int64_t periods = (now - due) / timer->tickRate + 1;
        for (std::int64_t i = 0; i < periods && timer->isActive(); ++i) fire(*timer);
        if (timer->isActive()) queue.emplace(due + timer->tickRate * periods, std::move(timer));
    }
}

namespace {

void hashTimer(StateHasher& hasher, const Timer& timer) {
    hasher.addI32(timer.tickRate);
    hasher.addBool(timer.loop);
    hasher.addBool(timer.absolute);
    hasher.addBool(timer.isActive());
}

}  // namespace

void TimerManager::hashState(StateHasher& hasher) const {
    hasher.addString("timers");
    hasher.addSize(everyStepTimers.size());
    for (const auto& timer : everyStepTimers) hashTimer(hasher, *timer);
    hasher.addSize(simulationTimers.size());
    for (const auto& [due, timer] : simulationTimers) {
        hasher.addI64(due);
        hashTimer(hasher, *timer);
    }
}

namespace {

struct SavedTimer {
    std::shared_ptr<Timer> timer;
    std::shared_ptr<Callback> callback;
    int tickRate;
    bool loop;
    bool absolute;
};

struct TimersState : ComponentState {
    std::vector<SavedTimer> everyStep, everyFrame;
    std::vector<std::pair<std::int64_t, SavedTimer>> simulation, absolute;
};

SavedTimer save(const std::shared_ptr<Timer>& timer) {
    return {timer, timer->callback, timer->tickRate, timer->loop, timer->absolute};
}

const std::shared_ptr<Timer>& restored(const SavedTimer& saved) {
    saved.timer->callback = saved.callback;
    saved.timer->tickRate = saved.tickRate;
    saved.timer->loop = saved.loop;
    saved.timer->absolute = saved.absolute;
    return saved.timer;
}

}  // namespace

std::shared_ptr<ComponentState> TimerManager::saveState() const {
    auto state = std::make_shared<TimersState>();
    for (const auto& timer : everyStepTimers) state->everyStep.push_back(save(timer));
    for (const auto& timer : everyFrameTimers) state->everyFrame.push_back(save(timer));
    for (const auto& [due, timer] : simulationTimers) state->simulation.emplace_back(due, save(timer));
    for (const auto& [due, timer] : absoluteTimers) state->absolute.emplace_back(due, save(timer));
    return state;
}

void TimerManager::restoreState(const ComponentState* state) {
    const auto& saved = static_cast<const TimersState&>(*state);
    TimerList steps, frames;
    TimerQueue simulation, absolute;
    for (const auto& timer : saved.everyStep) steps.push_back(restored(timer));
    for (const auto& timer : saved.everyFrame) frames.push_back(restored(timer));
    for (const auto& [due, timer] : saved.simulation) simulation.emplace_hint(simulation.end(), due, restored(timer));
    for (const auto& [due, timer] : saved.absolute) absolute.emplace_hint(absolute.end(), due, restored(timer));
    // The timers dropped are released once the lists are in place: a finaliser may add one.
    steps.swap(everyStepTimers);
    frames.swap(everyFrameTimers);
    simulation.swap(simulationTimers);
    absolute.swap(absoluteTimers);
}

namespace {

void writeTimer(const SavedTimer& saved, StateWriter& out, StateLinks& links, const std::string& holder) {
    out.u32(links.saveObject(saved.timer));
    out.u32(links.saveCallback(saved.callback, holder));
    out.i32(saved.tickRate);
    out.boolean(saved.loop);
    out.boolean(saved.absolute);
}

SavedTimer readTimer(StateReader& in, StateLinks& links) {
    SavedTimer saved;
    // A timer added twice is one timer in two places.
    const std::uint32_t number = in.u32();
    saved.timer = links.findObject<Timer>(number);
    if (!saved.timer) {
        saved.timer = std::make_shared<Timer>();
        links.setObject(number, saved.timer);
    }
    saved.callback = links.loadCallback(in.u32());
    saved.tickRate = in.i32();
    saved.loop = in.boolean();
    saved.absolute = in.boolean();
    return saved;
}

// A timer's callable is named for the refusal by its list and place: "the every-step timer 2".
void writeTimers(const std::vector<SavedTimer>& timers, const char* kind, StateWriter& out, StateLinks& links) {
    out.count(timers.size());
    for (std::size_t i = 0; i < timers.size(); ++i)
        writeTimer(timers[i], out, links, std::string("the ") + kind + " timer " + std::to_string(i));
}

void writeTimers(const std::vector<std::pair<std::int64_t, SavedTimer>>& timers, const char* kind, StateWriter& out,
                 StateLinks& links) {
    out.count(timers.size());
    for (std::size_t i = 0; i < timers.size(); ++i) {
        out.i64(timers[i].first);
        writeTimer(timers[i].second, out, links, std::string("the ") + kind + " timer " + std::to_string(i));
    }
}

// A timer is at least its number, its callable's slot, its tick rate and two flags.
constexpr std::size_t savedTimerSize = 14;

std::vector<SavedTimer> readTimers(StateReader& in, StateLinks& links) {
    std::vector<SavedTimer> timers(in.count(savedTimerSize));
    for (auto& timer : timers) timer = readTimer(in, links);
    return timers;
}

// Due within one period after the clock `now` they were saved at, as every timer of simulated
// time is between two steps: a due time far in the past would make the next step fire it for
// every period missed. Timers of real time may be overdue (frames, which run them, may not have
// come): one overdue is due now, and fires once at the first frame.
std::vector<std::pair<std::int64_t, SavedTimer>> readQueuedTimers(StateReader& in, StateLinks& links, std::int64_t now,
                                                                  std::int64_t shift, bool mayBeOverdue) {
    std::vector<std::pair<std::int64_t, SavedTimer>> timers(in.count(savedTimerSize + 8));
    std::int64_t previous = std::numeric_limits<std::int64_t>::min();
    for (auto& [due, timer] : timers) {
        due = in.i64();
        if (due < previous) StateReader::fail("the due times of the timers are not in order");
        previous = due;
        timer = readTimer(in, links);
        if (timer.tickRate <= 0) StateReader::fail("a queued timer has no period");
        if (mayBeOverdue && due < now) due = now;
        if (due < now || due - now > timer.tickRate) StateReader::fail("a timer is due at a time its period does not lead to");
        due = saturated::add(due, shift);
    }
    return timers;
}

}  // namespace

void TimerManager::writeState(const ComponentState& state, StateWriter& out, StateLinks& links) const {
    const auto& saved = static_cast<const TimersState&>(state);
    writeTimers(saved.everyStep, "every-step", out, links);
    writeTimers(saved.everyFrame, "every-frame", out, links);
    writeTimers(saved.simulation, "simulation-time", out, links);
    writeTimers(saved.absolute, "real-time", out, links);
}

std::shared_ptr<ComponentState> TimerManager::readState(StateReader& in, StateLinks& links) const {
    auto state = std::make_shared<TimersState>();
    state->everyStep = readTimers(in, links);
    state->everyFrame = readTimers(in, links);
    state->simulation = readQueuedTimers(in, links, links.simulationTime, 0, false);
    state->absolute = readQueuedTimers(in, links, links.absoluteTime, links.absoluteTimeShift, true);
    return state;
}
