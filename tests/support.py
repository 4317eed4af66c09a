"""Helpers shared by the tests that open windows and run the main loop."""
import ctypes

import omraengine as oe

SMALL = oe.iVec2(320, 240)

# The SDL library the engine links: its own tick count, read past the engine.
_SDL = ctypes.CDLL("libSDL2-2.0.so.0")
_SDL.SDL_GetTicks64.restype = ctypes.c_uint64


def sdl_ticks():
    """SDL's 64-bit millisecond tick count, as SDL itself gives it."""
    return _SDL.SDL_GetTicks64()


def assert_reads_sdl_ticks(read):
    """Checks that `read()` gives SDL's tick count now: between SDL's own readings around it, and
    again once SDL's count moved on by 3 ms, so that a value fixed once cannot pass."""
    before = sdl_ticks()
    first = read()
    after = sdl_ticks()
    assert before <= first <= after
    while sdl_ticks() < after + 3:
        pass
    before = sdl_ticks()
    second = read()
    assert before <= second <= sdl_ticks()
    assert second >= first + 3


class ManualClock:
    """The engine's real time set by hand (Clock._setManualTime): the real-time loop's pacing and
    the gesture timing see exactly the time the test gives, however long the machine takes."""

    def __init__(self, start=1_000_000):
        self.now = start
        oe.Clock._setManualTime(start)

    def advance(self, ms):
        self.now += ms
        oe.Clock._setManualTime(self.now)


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
