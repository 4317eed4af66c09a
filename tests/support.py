"""Helpers shared by the tests that open windows and run the main loop."""
import ctypes
import os
import pathlib

from PIL import Image

import omraengine as oe

SMALL = oe.iVec2(320, 240)

# A file to be written, named in every form a path argument takes: str, bytes, os.PathLike,
# and a name that is not UTF-8, as bytes and as the surrogate-escaped str os.listdir gives.
WRITE_PATH_FORMS = {
    "str": lambda directory, name: str(directory / name),
    "bytes": lambda directory, name: os.fsencode(directory / name),
    "PathLike": lambda directory, name: directory / name,
    "bytes not UTF-8": lambda directory, name: os.fsencode(directory) + b"/\xff-" + os.fsencode(name),
    "str not UTF-8": lambda directory, name: os.fsdecode(os.fsencode(directory) + b"/\xff-" + os.fsencode(name)),
}

# `path` followed by a NUL byte and more, in each form: the C library would cut it at the NUL.
NUL_PATH_FORMS = {
    "str": lambda path: str(path) + "\0junk",
    "bytes": lambda path: os.fsencode(path) + b"\0junk",
    "PathLike": lambda path: pathlib.Path(str(path) + "\0junk"),
}


def screenshot_pixels(path):
    """(width, height, RGBA bytes, rows top to bottom) of a saved screenshot, decoded by Pillow."""
    with Image.open(path) as image:
        return (*image.size, image.convert("RGBA").tobytes())


def _fifo(directory):
    path = directory / "fifo"
    os.mkfifo(path)
    return str(path)


# Paths in `directory` that exist and are no regular file. A FIFO without a reader or writer
# blocks whoever opens it, a device swallows what is written to it.
NON_REGULAR_FILES = {
    "directory": str,
    "device": lambda directory: "/dev/null",
    "FIFO": _fifo,
}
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
