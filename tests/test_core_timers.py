"""Timers on simulation time and on real time."""
import os
import re
import subprocess
import sys

import pytest

import omraengine as oe
from support import run_frames


@pytest.fixture
def timers(window):
    window.minFPSForAcceleratedSim = 0
    return window.create(oe.TimerManager)


class TestTimerObjects:
    def test_default_timer_is_inactive_and_not_added(self, timers):
        timer = oe.Timer()
        assert not timer.isActive()
        assert timer.callback is None and timer.tickRate == -1 and timer.loop is False
        assert timers.addTimer(timer) is None

    @pytest.mark.parametrize("seconds, ms", [(0.0005, 0), (0.1, 100), (1.5, 1500), (0.016, 16), (-0.0004, 0)])
    def test_tick_rate_is_truncated_to_milliseconds(self, seconds, ms):
        assert oe.Timer(lambda: None, seconds, False, False).tickRate == ms

    @pytest.mark.parametrize("make", [
        lambda t: oe.Timer(lambda: None, -0.5, False, False),
        lambda t: t.addTimer(lambda: None, -1, True),
        lambda t: t.addAbsoluteTimer(lambda: None, -0.002, False),
    ])
    def test_negative_tick_rate_is_refused(self, timers, make):
        with pytest.raises(ValueError, match="^The timer tick rate cannot be negative$"):
            make(timers)

    @pytest.mark.parametrize("seconds", [1e12, float("nan")])
    def test_tick_rate_beyond_an_int_is_refused(self, seconds):
        with pytest.raises(ValueError, match=re.escape("The timer tick rate must be a number of seconds below 2147483.648")):
            oe.Timer(lambda: None, seconds, False, False)

    def test_callback_property_and_cancel(self):
        def f():
            pass
        timer = oe.Timer(f, 1, True, False)
        assert timer.callback is f and timer.isActive()
        timer.cancel()
        assert timer.callback is None and not timer.isActive()
        timer.callback = f
        assert timer.isActive()
        with pytest.raises(TypeError, match=re.escape("(): incompatible function arguments.")):
            timer.callback = 3

    def test_add_returns_the_same_timer(self, timers):
        timer = oe.Timer(lambda: None, 1, False, False)
        assert timers.addTimer(timer) is timer
        assert isinstance(timers.addTimer(lambda: None, 1, False), oe.Timer)


class TestSimulationTimers:
    def test_sub_millisecond_rate_fires_every_step(self, window, timers):
        fired = []
        timers.addTimer(lambda: fired.append(window.simulationTime), 0.0005, True)
        window.run(5)
        assert fired == [16, 32, 48, 64, 80]

    def test_one_shot_fires_once_in_the_step_passing_its_due_time(self, window, timers):
        fired = []
        timer = timers.addTimer(lambda: fired.append(window.simulationTime), 0.1, False)
        window.run(10)
        assert fired == [112]
        assert not timer.isActive()

    def test_period_equal_to_the_step_fires_twice_every_second_step(self, window, timers):
        fired = []
        timers.addTimer(lambda: fired.append(window.simulationTime), 0.016, True)
        window.run(8)
        assert fired == [32, 32, 64, 64, 96, 96, 128, 128]

    def test_every_step_timer_added_during_the_walk_fires_in_the_same_step(self, window, timers):
        fired = []

        def adder():
            fired.append(("adder", window.simulationTime))
            timers.addTimer(lambda: fired.append(("late", window.simulationTime)), 0, False)

        timers.addTimer(adder, 0, False)
        window.run(2)
        assert fired == [("adder", 16), ("late", 16)]

    def test_exception_in_a_callback_ends_the_loop(self, window, timers):
        def fail():
            raise ArithmeticError("step")
        timers.addTimer(fail, 0.02, False)
        with pytest.raises(ArithmeticError, match="^step$"):
            window.run(10)
        assert window.simulationTime == 32


class TestAbsoluteTimers:
    def test_catch_up_after_a_stall_fires_each_ended_period_once(self, window, timers, manual_clock):
        now = oe.Clock.getAbsoluteTime
        starts, ends, fired = [], [], []  # ticks at the start and end of each frame's timer walk

        def frame_start():
            starts.append(now())
            manual_clock.advance(100)
            if len(starts) == 4:
                window.close()

        timers.addAbsoluteTimer(frame_start, 0, True)
        timers.addAbsoluteTimer(lambda: manual_clock.advance(350), 0, False)
        timers.addAbsoluteTimer(lambda: ends.append(now()), 0, True)
        before = now()
        timers.addAbsoluteTimer(lambda: fired.append(len(starts) - 1), 0.1, True)
        after = now()
        window.run()

        per_frame = [fired.count(frame) for frame in range(4)]
        # The whole stall is caught up in one burst in the frame after it: the frame's walk reads
        # 450 ms after the timer was added, when its periods ended at 100 to 400. Then one a frame.
        assert per_frame == [0, 4, 1, 1]
        # However long each frame took, the timer fired once for each period ended by the
        # frame's time, which lies between the end of the previous frame's walk and the start
        # of its own; its first due time lies 100 ms after it was added.
        for frame in range(1, 4):
            periods_surely_ended = max(0, (ends[frame - 1] - after - 100) // 100)
            periods_possibly_ended = max(0, (starts[frame] - before - 100) // 100 + 1)
            assert periods_surely_ended <= sum(per_frame[:frame + 1]) <= periods_possibly_ended

    def test_cancel_inside_a_burst_stops_it(self, window, timers, manual_clock):
        fired = []

        def once_then_cancel():
            fired.append(1)
            timer.cancel()

        timer = timers.addAbsoluteTimer(once_then_cancel, 0.01, True)
        # Six periods end in the stall: the next frame's walk would fire a burst of six.
        timers.addAbsoluteTimer(lambda: manual_clock.advance(60), 0, False)
        run_frames(window, 6, lambda i: manual_clock.advance(5))
        assert fired == [1]

    def test_every_frame_timer_runs_each_frame(self, window, timers):
        fired = []
        timers.addAbsoluteTimer(lambda: fired.append(1), 0, True)
        run_frames(window, 4)
        assert len(fired) == 4


# A tick rate just under 2^31 ms, whose due time overflows a 32-bit sum once the clock it is
# added to has passed 128 ms. Run in a child process: a wrapped due time made the catch-up loop
# spin for ever with the interpreter lock held.
LONGEST_RATE_SCRIPT = """
import time
import omraengine as oe
context = oe.Context()
window = oe.Window_(oe.iVec2(64, 64))
window.minFPSForAcceleratedSim = 0
timers = window.create(oe.TimerManager)
fired = []
while oe.Clock.getAbsoluteTime() <= 128:
    time.sleep(0.01)
timers.addTimer(lambda: timers.{add}(lambda: fired.append(1), 2147483.5, {loop}), 0.15, False)
window.run(20)
print(window.simulationTime, fired)
"""


@pytest.mark.parametrize("add", ["addTimer", "addAbsoluteTimer"])
@pytest.mark.parametrize("loop", [False, True])
def test_longest_tick_rate_is_not_due_and_does_not_hang_the_loop(add, loop):
    done = subprocess.run([sys.executable, "-c", LONGEST_RATE_SCRIPT.format(add=add, loop=loop)],
                          capture_output=True, text=True, timeout=60, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[-2] == "320 []"
