"""Main loop and element framework costs: an empty frame, a simulation step per timer, and a
refresh and walk of a manager per element."""
import time

import omraengine as oe
from common import median_seconds, print_row


def frame_time(window, frames=60):
    count = [0]
    timers = window.create(oe.TimerManager)

    def tick():
        count[0] += 1
        if count[0] >= frames:
            window.close()

    timers.addAbsoluteTimer(tick, 0, True)
    start = time.perf_counter()
    window.run()
    return (time.perf_counter() - start) / frames


def run_steps_with_timers(timer_count, steps):
    context = oe.Context()
    window = oe.Window_(oe.iVec2(64, 64))
    window.minFPSForAcceleratedSim = 0
    timers = window.create(oe.TimerManager)
    for _ in range(timer_count):
        timers.addTimer(lambda: None, 0, True)
    # Owe all the steps at once so that one frame runs them back to back.
    window.simulationSpeedFactor = 1000.0
    start = time.perf_counter()
    window.run(steps)
    elapsed = time.perf_counter() - start
    del window, context
    return elapsed


def step_cost_per_timer(timer_count, steps=200):
    # The run without timers pays the same frames and steps: the difference is the timers' cost.
    baseline = min(run_steps_with_timers(0, steps) for _ in range(3))
    loaded = min(run_steps_with_timers(timer_count, steps) for _ in range(3))
    return (loaded - baseline) / steps / timer_count


def manager_walk(count):
    manager = oe.TestManager()
    for _ in range(count):
        manager.create(oe.TestManagedElement)
    return median_seconds(lambda: manager.getElements()) / count


def main():
    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))
    print_row("empty frame (320x240)", "1 window", frame_time(window) * 1e3, "ms")
    del window, context
    for count in (100, 1000):
        print_row("simulation step cost per every-step timer", count, step_cost_per_timer(count) * 1e6, "us")
    for count in (1000, 10000):
        print_row("manager getElements per element", count, manager_walk(count) * 1e9, "ns")


if __name__ == "__main__":
    main()
