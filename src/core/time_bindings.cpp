// Script classes of time and callbacks: Clock, Chrono, Delegate, Timer and TimerManager.
#include <pybind11/typing.h>

#include "core/clock.h"
#include "core/delegate.h"
#include "core/registration.h"
#include "core/timer.h"
#include "core/window.h"

namespace {

// Callables as scripts' type checkers see them: a delegate passes on whatever broadcast is
// given; a timer calls with no arguments.
using DelegateCallback = py::typing::Callable<void(py::ellipsis)>;
using TimerCallback = py::typing::Callable<void()>;

}  // namespace

// Clock is registered without a constructor, so scripts reach its one method through the class
// itself.
void registerClocks(py::module_& m) {
    py::class_<Clock>(m, "Clock").def_static("getAbsoluteTime", &Clock::getAbsoluteTime);
    py::class_<Chrono, std::shared_ptr<Chrono>>(m, "Chrono")
        .def(py::init<int>())
        .def("reset", &Chrono::reset)
        .def("getRemainingTime", &Chrono::getRemainingTime)
        .def("getTotalTime", &Chrono::getTotalTime)
        .def("getElapsedTime", &Chrono::getElapsedTime)
        .def("getPercentageElapsed", &Chrono::getPercentageElapsed)
        .def("isStillRunning", &Chrono::isStillRunning);
}

// Arguments of broadcast are gathered into one tuple, whatever their number; keyword arguments are
// refused, since only py::args is declared.
void registerDelegate(py::module_& m) {
    py::class_<Delegate, std::shared_ptr<Delegate>>(m, "Delegate")
        .def(py::init<>())
        .def("bind", [](Delegate& d, DelegateCallback callback) { d.bind(std::move(callback)); })
        .def("unbind", [](Delegate& d, DelegateCallback callback) { d.unbind(callback); })
        .def("unbindAll", &Delegate::unbindAll)
        .def("broadcast", [](Delegate& d, py::args args) { d.broadcast(args); });
}

// A script gives the rate in seconds but reads tickRate back in milliseconds: 0.25 becomes 250. It
// stays read-only because runTimers divides by the rate of a queued timer, which must be positive.
void registerTimers(py::module_& m) {
    py::class_<Timer, std::shared_ptr<Timer>>(m, "Timer")
        .def(py::init<>())
        .def(py::init([](TimerCallback callback, float tickRate, bool loop, bool absolute) {
            // A negative or NaN rate throws std::invalid_argument here, a ValueError in Python.
            // Truncation comes before the sign check: 0.0005 s gives 0 ms, a timer for every step
            // or frame.
            return std::make_shared<Timer>(std::move(callback), tickRate, loop, absolute);
        }))
        .def_property(
            "callback", [](const Timer& t) { return py::typing::Optional<TimerCallback>(t.callback ? py::object(t.callback) : py::none()); },
            [](Timer& t, TimerCallback callback) { t.callback = std::move(callback); })
        .def_readonly("tickRate", &Timer::tickRate)
        .def_readwrite("loop", &Timer::loop)
        .def("cancel", &Timer::cancel)
        .def("isActive", &Timer::isActive);

    // Captured by copy below, as the registered functions outlive this call. The result is None
    // when simulated time is asked for with a positive rate and the window is gone.
    auto addTimer = [](TimerManager& manager, TimerCallback callback, float tickRate, bool loop, bool absolute) {
        return manager.addTimer(std::make_shared<Timer>(std::move(callback), tickRate, loop, absolute));
    };
    // pybind11 needs Component registered before this line runs, as it is named as the base.
    py::class_<TimerManager, Component, std::shared_ptr<TimerManager>>(m, "TimerManager")
        .def(py::init<std::shared_ptr<Window>>())
        .def("addTimer", &TimerManager::addTimer)
        .def("addTimer", [addTimer](TimerManager& manager, TimerCallback callback, float tickRate, bool loop) {
            return addTimer(manager, std::move(callback), tickRate, loop, false);
        })
        .def("addAbsoluteTimer", [addTimer](TimerManager& manager, TimerCallback callback, float tickRate, bool loop) {
            // Real-time timers fire from update(), once per rendered frame at the earliest, so the
            // step-only loop of a windowless window does not run them.
            return addTimer(manager, std::move(callback), tickRate, loop, true);
        });
}
