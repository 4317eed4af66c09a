"""Helpers shared by the tests that open windows and run the main loop."""
import omraengine as oe

SMALL = oe.iVec2(320, 240)


def run_frames(window, frames, each_frame=None):
    """Runs `window` for `frames` rendered frames, calling `each_frame(index)` in each one.

    Returns the timer manager used to count the frames.
    """
    timers = window.create(oe.TimerManager)
    count = [0]

    def tick():
        if each_frame is not None:
            each_frame(count[0])
        count[0] += 1
        if count[0] >= frames:
            window.close()

    timers.addAbsoluteTimer(tick, 0, True)
    window.run()
    return timers
