"""The scene every program of the comparison draws: N square sprites of one texture moving
across a 960 x 640 window, bouncing off its edges. Plain Python, so that the engine's
interpreter and the peers' virtual environment both import it."""
import json
import random
import statistics
import sys
import time

WINDOW = (960, 640)
# Warm-up frames (first uploads, shader compilation) and measured frames of one run; a run stops
# measuring early once it has spent RUN_SECONDS, keeping at least MIN_FRAMES.
WARMUP_FRAMES = 3
FRAMES = 12
MIN_FRAMES = 3
RUN_SECONDS = 6.0


def sprite_rgba(side):
    """An opaque side x side sprite: a red body with a darker border, rows top to bottom."""
    pixels = bytearray()
    for y in range(side):
        for x in range(side):
            edge = x in (0, side - 1) or y in (0, side - 1)
            pixels += bytes((120, 20, 20, 255) if edge and side > 2 else (220, 60, 40, 255))
    return bytes(pixels)


def start_state(count, seed=1):
    """Positions (pixels, origin bottom-left) and velocities (pixels per frame) of every sprite."""
    rng = random.Random(seed)
    xs = [rng.uniform(0, WINDOW[0]) for _ in range(count)]
    ys = [rng.uniform(0, WINDOW[1]) for _ in range(count)]
    vxs = [rng.uniform(-2, 2) for _ in range(count)]
    vys = [rng.uniform(-2, 2) for _ in range(count)]
    return xs, ys, vxs, vys


def time_frames(frame):
    """Calls `frame()` for the warm-up and the measured frames; the measured durations, in ms."""
    for _ in range(WARMUP_FRAMES):
        frame()
    samples = []
    started = time.perf_counter()
    while len(samples) < FRAMES:
        begin = time.perf_counter()
        frame()
        samples.append((time.perf_counter() - begin) * 1e3)
        if len(samples) >= MIN_FRAMES and time.perf_counter() - started > RUN_SECONDS:
            break
    return samples


def report(samples, **extra):
    """The one line a program prints: its median frame time and what else it measured."""
    print(json.dumps({"median_ms": statistics.median(samples), "frames": len(samples), **extra}), flush=True)


def arguments():
    """count, side and style from the command line: `program.py COUNT SIDE [STYLE]`."""
    count, side = int(sys.argv[1]), int(sys.argv[2])
    return count, side, sys.argv[3] if len(sys.argv) > 3 else ""
