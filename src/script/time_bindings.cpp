// Script classes of time and callbacks: Clock, Chrono, Delegate, Timer and TimerManager.
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "core/clock.h"
#include "core/delegate.h"
#include "script/registration.h"
#include "script/script_callable.h"
#include "core/timer.h"
#include "core/window.h"

namespace {

// Callables as scripts' type checkers see them: a delegate passes on whatever broadcast is
// given; a timer calls with no arguments.
using BroadcastCallable = py::typing::Callable<void(py::ellipsis)>;
using TimerCallback = py::typing::Callable<void()>;

}  // namespace

// Binds the two views of real time. Every method takes its parameters by position alone
// (py::pos_only), so a parameter name shows in a script's help but can be changed without breaking
// any call.
void registerClocks(py::module_& m) {
    // No constructor is bound, so calling Clock() in a script raises TypeError; the class is only
    // a place to reach its static functions from.
    py::class_<Clock>(m, "Clock", "Real time as SDL counts it, in milliseconds.")
        .def_static("getAbsoluteTime", &Clock::getAbsoluteTime, "Milliseconds since SDL was initialised (a 64-bit count).")
        .def_static("_setManualTime", &Clock::setManualTime, py::arg("ms"), py::pos_only(),
                    "For tests: from now on the engine's real-time readings (getAbsoluteTime, Chrono, the\n"
                    "real-time loop's pacing and the gesture timing) give `ms` milliseconds, until another\n"
                    "time is set; None gives SDL's tick count back.\n\n"
                    "Raises ValueError for a negative time.");
    // Held by shared_ptr, so that a script and C++ can own the same countdown. C++ code that hands
    // a Chrono to Python or takes one from it must keep to that holder.
    py::class_<Chrono, std::shared_ptr<Chrono>>(m, "Chrono",
                                                "A real-time countdown in milliseconds. It never stops by itself: it runs out.")
        .def(py::init<int>(), py::arg("totalTimeMs"), py::pos_only(), "Start a countdown of totalTimeMs milliseconds now.")
        .def("reset", &Chrono::reset, py::arg("totalTimeMs"), py::pos_only(),
             "Start again now, with a countdown of totalTimeMs milliseconds.")
        .def("getRemainingTime", &Chrono::getRemainingTime, "Milliseconds left, 0 once it ran out.")
        .def("getTotalTime", &Chrono::getTotalTime, "The countdown's length in milliseconds.")
        .def("getElapsedTime", &Chrono::getElapsedTime, "Milliseconds since the start (or the last reset).")
        .def("getPercentageElapsed", &Chrono::getPercentageElapsed,
             "Elapsed share of the countdown as a fraction from 0.0 to 1.0 (1.0 once over, and for a length of 0).")
        .def("isStillRunning", &Chrono::isStillRunning, "Whether time is left.");
}

// Binds a delegate to script callables. bind and unbind each wrap the Python callable anew, so
// unbind cannot find its entries by the wrapper's address: it relies on two wrappers of equal
// callables comparing equal.
void registerDelegate(py::module_& m) {
    // BroadcastCallable checks only that the argument can be called. None or a number is refused
    // with TypeError at bind, while a callable with the wrong parameters is accepted and fails
    // when broadcast calls it. broadcast itself takes py::args without kwargs, so a keyword
    // argument raises TypeError before any callable runs.
    py::class_<Delegate, std::shared_ptr<Delegate>>(
        m, "Delegate", "A list of callables that broadcast calls in the order they were bound (units' and listeners' events).")
        .def(py::init<>(), "An empty delegate.")
        .def("bind", [](Delegate& d, BroadcastCallable callback) { d.bind(scriptCallable(std::move(callback))); }, py::arg("callback"), py::pos_only(),
             "Add a callable; binding it twice calls it twice. Ignored once the owner is deleted.")
        .def("unbind", [](Delegate& d, BroadcastCallable callback) { d.unbind(ScriptCallable(std::move(callback))); }, py::arg("callback"), py::pos_only(),
             "Remove every entry equal to `callback`.")
        .def("unbindAll", &Delegate::unbindAll, "Remove every callable.")
        .def("broadcast", [](Delegate& d, py::args args) { broadcastScriptArguments(d, args); },
             "Call every bound callable with these arguments, in binding order.\n\n"
             "Raises TypeError when a callable does not take the arguments; an exception from a callable\n"
             "propagates and stops the broadcast.");
}

// Timer is registered before TimerManager so that the signatures generated for the manager's
// methods show the Python class name instead of the C++ one.
void registerTimers(py::module_& m) {
    // Mind the two units: the constructor takes seconds, the tickRate property gives milliseconds,
    // so a timer made with 0.25 reads back 250. The callback setter takes a callable and not None,
    // which raises TypeError; cancel() is the way to drop a callback.
    py::class_<Timer, std::shared_ptr<Timer>>(m, "Timer", "A callable scheduled by a TimerManager, once or periodically.")
        .def(py::init<>(), "An inactive timer without a callback.")
        .def(py::init([](TimerCallback callback, float tickRate, bool loop, bool absolute) {
                 // The limit in the docstring is that of a signed 32-bit count of milliseconds:
                 // 2147483.648 seconds are 2^31 ms, one more than such a count can hold.
                 return std::make_shared<Timer>(scriptCallable(std::move(callback)), tickRate, loop, absolute);
             }),
             py::arg("callback"), py::arg("tickRate"), py::arg("loop"), py::arg("absolute"), py::pos_only(),
             "A timer calling `callback` after tickRate seconds (kept as whole milliseconds), again every\n"
             "tickRate seconds when `loop`; on real time when `absolute`, else on simulation time. A tick\n"
             "rate of 0 fires every simulation step (every frame when absolute).\n\n"
             "Raises ValueError for a negative tick rate or one of 2147483.648 seconds or more.")
        .def_property(
            "callback", [](const Timer& t) { return py::typing::Optional<TimerCallback>(scriptObjectOf(t.callback)); },
            [](Timer& t, TimerCallback callback) { t.callback = scriptCallable(std::move(callback)); },
            "The callable the timer calls with no arguments; None once cancelled or spent.")
        .def_readonly("tickRate", &Timer::tickRate, "Delay and period in milliseconds (-1 for a timer made without arguments).")
        .def_readwrite("loop", &Timer::loop, "Whether the timer fires again every tickRate after firing.")
        .def("cancel", &Timer::cancel, "Stop the timer for good: it drops its callback and never fires again.")
        .def("isActive", &Timer::isActive, "Whether the timer still has a callback to call.");

    // Shared by addTimer and addAbsoluteTimer, which differ only in the last flag. The bound
    // lambdas capture it by value because they outlive this function; a reference would dangle at
    // the first call from a script.
    auto addTimer = [](TimerManager& manager, TimerCallback callback, float tickRate, bool loop, bool absolute) {
        // The Timer is complete before the manager is called, so an exception while making it
        // leaves the manager as it was. From there it takes the same way as a Timer the script
        // made itself.
        return manager.addTimer(std::make_shared<Timer>(scriptCallable(std::move(callback)), tickRate, loop, absolute));
    };
    // Component must be registered before this runs: the binding layer refuses a class whose base
    // it does not know, and the module's import would fail.
    py::class_<TimerManager, Component, std::shared_ptr<TimerManager>>(
        m, "TimerManager",
        "The window component that fires timers: simulation timers once per simulation step, absolute\n"
        "(real-time) timers once per frame. A timer late by several periods fires once per period missed.")
        .def(py::init<std::shared_ptr<Window>>(), py::arg("window"), py::pos_only(),
             "A timer manager of `window`; create it with window.create(TimerManager).")
        .def("addTimer", &TimerManager::addTimer, py::arg("timer"), py::pos_only(),
             "Schedule an existing Timer from now; returns it, or None when it is inactive or made without arguments.")
        .def("addTimer", [addTimer](TimerManager& manager, TimerCallback callback, float tickRate, bool loop) {
            // Second overload of the name addTimer. The binding layer tries overloads in the order
            // of registration, and the number of arguments decides here: one goes to the Timer
            // version above, three come to this one.
            return addTimer(manager, std::move(callback), tickRate, loop, false);
        },
             py::arg("callback"), py::arg("tickRate"), py::arg("loop"), py::pos_only(),
             "Call `callback` after tickRate seconds of simulation time, and every tickRate seconds when\n"
             "`loop` (tickRate 0: every simulation step). Returns the Timer.\n\n"
             "Raises ValueError for a negative tick rate or one of 2147483.648 seconds or more.")
        .def("addAbsoluteTimer", [addTimer](TimerManager& manager, TimerCallback callback, float tickRate, bool loop) {
            // Real time has a method name of its own instead of a fourth argument, so addTimer
            // called with a callback is on simulation time whatever else is passed.
            return addTimer(manager, std::move(callback), tickRate, loop, true);
        },
             py::arg("callback"), py::arg("tickRate"), py::arg("loop"), py::pos_only(),
             "Call `callback` after tickRate seconds of real time, checked once per frame, and every tickRate\n"
             "seconds when `loop` (tickRate 0: every frame). Returns the Timer.\n\n"
             "Raises ValueError for a negative tick rate or one of 2147483.648 seconds or more.");
}
