"""Helpers of the audio tests: SDL's disk audio driver, which writes what the mixer plays to a
file of raw samples (44100 Hz, signed 16-bit, stereo: the format the engine opens the mixer in),
test tones, and a loop that lets the device's own clock move on."""
import ctypes
import gc
import math
import os
import struct
import wave

import numpy as np

import omraengine as oe

SDL_INIT_AUDIO = 0x10
RATE = 44100
# One mixer buffer, and a margin of a few for where a start or a stop falls within one.
BUFFER = 1024
MARGIN = 4 * BUFFER


def sdl_audio_running():
    gc.collect()
    sdl = ctypes.CDLL("libSDL2-2.0.so.0", mode=os.RTLD_NOLOAD)
    sdl.SDL_WasInit.restype = ctypes.c_uint32
    return bool(sdl.SDL_WasInit(SDL_INIT_AUDIO))


def write_tone(path, seconds=1.0, frequency=440.0, amplitude=0.5, rate=RATE):
    """A mono 16-bit sine tone as a WAV file; whole periods, so that it loops without a click."""
    n = int(seconds * rate)
    frames = b"".join(struct.pack("<h", int(amplitude * 32767 * math.sin(2 * math.pi * frequency * i / rate))) for i in range(n))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)
    return path


def advance_until_mixed(window, frames, bound=200000):
    """Steps the window, a frame drawn after each step, until the audio device has been given
    `frames` more sample frames: the device runs on its own clock, so the loop waits for that
    clock rather than for a number of steps. Returns the mixed-frame count reached."""
    target = oe.audio.mixedFrames + frames
    for _ in range(bound):
        if oe.audio.mixedFrames >= target:
            return oe.audio.mixedFrames
        window.advance(1)
    raise AssertionError(f"the audio device did not reach {frames} more frames")


class DiskAudio:
    """The samples SDL's disk driver wrote, read once the mixer has closed (the last Context
    gone), as an array of (left, right) frames."""

    def __init__(self, path):
        self.path = path
        self.samples = None

    def read(self):
        assert not sdl_audio_running(), "the mixer must be closed before its output is read"
        data = self.path.read_bytes()
        self.samples = np.frombuffer(data[: len(data) // 4 * 4], dtype="<i2").reshape(-1, 2).astype(np.float64)
        return self.samples

    def rms(self, start, end):
        """(left, right) root mean square of the frames from `start` to `end`."""
        part = self.samples[start:end]
        assert len(part) > 0, f"no frames written in [{start}, {end})"
        return tuple(float(np.sqrt(np.mean(part[:, side] ** 2))) for side in (0, 1))

    def peak(self, start, end=None):
        part = self.samples[start:end]
        return float(np.max(np.abs(part))) if len(part) else 0.0
