"""Unit costs on a 256 x 256-cell terrain, for 1 000, 10 000 and 100 000 animated units walking
to targets, of two types that see each other: the unit manager's simulation step (movement,
animation, visibility rebuild), its per-frame CPU work (sprites, normals, batches, buffer fill;
the driver's upload, which the manager times itself, left out), and the whole frame at 960 x 640 with 32 x 32 and 2 x 2-pixel sprites (the simulation steps
the frame ran left out).

The manager's own work is timed between two timer managers created just before and just after
it: their callbacks, which run in component order in every step and every frame, bracket it.
Wall-clock medians, and on a shared machine the medians of the engine thread's CPU time as well
(`python3 bench/units.py 100000` measures one count only)."""
import os
import pathlib
import random
import statistics
import sys
import tempfile
import time

from PIL import Image

import omraengine as oe
from common import print_row


CELLS = 256
WINDOW = oe.iVec2(960, 640)


def animated_asset(folder, side):
    """One walk of 4 steps in 8 orientations (5 drawn, 3 mirrored), sprites side x side."""
    count = 5 * 4
    image = folder / f"walk{side}.png"
    pixels = bytearray()
    for y in range(side):
        for i in range(count):
            for x in range(side):
                pixels += bytes((180 + i, 60, 40, 255)) if (x + y) % 3 else bytes((0, 0, 0, 100))
    Image.frombytes("RGBA", (side * count, side), bytes(pixels)).save(image)
    description = folder / f"walk{side}.txt"
    description.write_text("".join(f"{side * i} 0 {side} {side} {side // 2} {side}\n" for i in range(count)))
    return oe.AnimatedUnitAsset([f"{image}:{description}"], [0.5], [0.2])


class Bracket:
    """Durations between a start and an end callback, in seconds, and their running total; also
    the CPU time the engine's thread spent between them, which on a shared machine does not count
    the time other processes held the core."""

    def __init__(self):
        self.started = None
        self.cpu_started = None
        self.samples = []
        self.cpu_samples = []
        self.total = 0.0

    def start(self):
        self.started = time.perf_counter()
        self.cpu_started = time.thread_time()

    def end(self):
        if self.started is not None:
            self.samples.append(time.perf_counter() - self.started)
            self.cpu_samples.append(time.thread_time() - self.cpu_started)
            self.total += self.samples[-1]
            self.started = None


def add_walkers(units, asset, count, kind=oe.Unit, prepare=None):
    """`count` units of two types scattered over the terrain, each walking to a point of it, from
    a fixed seed; `prepare(unit)` finishes each one."""
    rng = random.Random(1)
    for i in range(count):
        unit = units.create(kind, asset, oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
        unit.type = 1 + i % 2
        unit.speed = rng.uniform(0.5, 2.0)
        unit.setTarget(oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
        if prepare is not None:
            prepare(unit)


def windowless_walkers(count, kind=oe.Unit, prepare=None):
    """A windowless window with a 256 x 256-cell terrain and `count` animated walkers of two types
    that see each other (add_walkers), after three steps: (context, window)."""
    context = oe.Context(1)
    window = oe.Window_.createWindowless()
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    units = window.create(oe.UnitManager, terrain)
    units.setVisibleTypes(1, [2], 4.0)
    units.setVisibleTypes(2, [1], 4.0)

    def animate(unit):
        unit.startAnimation(0)
        if prepare is not None:
            prepare(unit)

    with tempfile.TemporaryDirectory() as folder:
        add_walkers(units, animated_asset(pathlib.Path(folder), 2), count, kind, animate)
    window.advance(3)
    return context, window


def measure(count, side, frames):
    context = oe.Context()
    # The frame-rate floor stays on: a slow frame then runs one simulation step, not all the
    # steps its duration owes.
    window = oe.Window_(WINDOW)
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    before = window.create(oe.TimerManager)
    units = window.create(oe.UnitManager, terrain)
    after = window.create(oe.TimerManager)
    # 0.05 world units per sprite pixel: 32 x 32 sprites stand some 40 pixels tall in the
    # window, 2 x 2 ones a few pixels.
    units.baseUnitSizeFactor = 0.05
    units.setVisibleTypes(1, [2], 4.0)
    units.setVisibleTypes(2, [1], 4.0)
    with tempfile.TemporaryDirectory() as folder:
        add_walkers(units, animated_asset(pathlib.Path(folder), side), count)
    camera = oe.HeightmapCamera(terrain)
    camera.radius = 40
    window.camera = camera

    step, update, frame = Bracket(), Bracket(), Bracket()
    before.addTimer(step.start, 0, True)
    after.addTimer(step.end, 0, True)
    before.addAbsoluteTimer(update.start, 0, True)
    count_frames = [0]

    stepped = [0.0]

    def frame_end():
        update.end()
        # The engine's own work: without the driver's copy of the buffer.
        if update.samples:
            update.samples[-1] -= units.lastUploadSeconds
        count_frames[0] += 1
        frame.end()
        # A frame's own cost: without the unit simulation steps it ran.
        if frame.samples:
            frame.samples[-1] -= step.total - stepped[0]
        stepped[0] = step.total
        frame.start()
        if count_frames[0] >= frames + 2:
            window.close()

    after.addAbsoluteTimer(frame_end, 0, True)
    window.run()
    del window, context
    # The first frames pay the start-up (program linking, first uploads).
    return {
        "step": statistics.median(step.samples[2:] or step.samples),
        "step_cpu": statistics.median(step.cpu_samples[2:] or step.cpu_samples),
        "update": statistics.median(update.samples[2:]),
        # In thread time the driver's upload cannot be told apart: it stays in.
        "update_cpu": statistics.median(update.cpu_samples[2:]),
        "frame": statistics.median(frame.samples[2:]),
    }


def main():
    # The unit counts to measure may be given on the command line (all three by default).
    counts = [int(arg) for arg in sys.argv[1:]] or [1000, 10000, 100000]
    for count in counts:
        # A frame of 100 000 blended 32 x 32 sprites takes the software rasteriser some 40 s:
        # that case is left out.
        for side in sides_of(count):
            figures = measure(count, side, 12)
            if side == sides_of(count)[0]:
                print_row("unit simulation step", count, figures["step"] * 1e3, "ms")
                print_row("unit simulation step per unit", count, figures["step"] / count * 1e9, "ns")
                print_row("unit simulation step, thread CPU time", count, figures["step_cpu"] * 1e3, "ms")
                print_row("unit frame update (CPU)", count, figures["update"] * 1e3, "ms")
                print_row("unit frame update (CPU) per unit", count, figures["update"] / count * 1e9, "ns")
                print_row("unit frame update + upload, thread CPU", count, figures["update_cpu"] * 1e3, "ms")
            print_row(f"frame 960x640, {side}x{side} sprites", count, figures["frame"] * 1e3, "ms")
    # The machine is shared: the figures mean little without the load they were measured under.
    print_row("load average (1 minute) at the end", "-", os.getloadavg()[0], "")


def sides_of(count):
    return (32, 2) if count < 100000 else (2,)


if __name__ == "__main__":
    main()
