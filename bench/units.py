"""Unit costs on a 256 x 256-cell terrain, for 1 000, 10 000 and 100 000 animated units walking
to targets, of two types that see each other: the unit manager's simulation step (movement,
animation, visibility rebuild), its per-frame CPU work (sprites, normals, batches, buffer fill;
the driver's upload, which the manager times itself, left out), and the whole frame at 960 x 640 with 32 x 32 and 2 x 2-pixel sprites (the simulation steps
the frame ran left out).

The manager's own work is timed between two timer managers created just before and just after
it: their callbacks, which run in component order in every step and every frame, bracket it."""
import pathlib
import random
import statistics
import sys
import tempfile
import time

import omraengine as oe
from common import print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
from pngio import write_png  # noqa: E402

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
    write_png(str(image), side * count, side, bytes(pixels))
    description = folder / f"walk{side}.txt"
    description.write_text("".join(f"{side * i} 0 {side} {side} {side // 2} {side}\n" for i in range(count)))
    return oe.AnimatedUnitAsset([f"{image}:{description}"], [0.5], [0.2])


class Bracket:
    """Durations between a start and an end callback, in seconds, and their running total."""

    def __init__(self):
        self.started = None
        self.samples = []
        self.total = 0.0

    def start(self):
        self.started = time.perf_counter()

    def end(self):
        if self.started is not None:
            self.samples.append(time.perf_counter() - self.started)
            self.total += self.samples[-1]
            self.started = None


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
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as folder:
        asset = animated_asset(pathlib.Path(folder), side)
        for i in range(count):
            unit = units.create(oe.Unit, asset, oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
            unit.type = 1 + i % 2
            unit.speed = rng.uniform(0.5, 2.0)
            unit.setTarget(oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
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
    return statistics.median(step.samples[2:] or step.samples), statistics.median(update.samples[2:]), \
        statistics.median(frame.samples[2:])


def main():
    for count in (1000, 10000, 100000):
        # A frame of 100 000 blended 32 x 32 sprites takes the software rasteriser some 40 s:
        # that case is left out.
        for side in sides_of(count):
            frames = 12 if count < 100000 else 4
            step, update, frame = measure(count, side, frames)
            if side == sides_of(count)[0]:
                print_row("unit simulation step", count, step * 1e3, "ms")
                print_row("unit simulation step per unit", count, step / count * 1e9, "ns")
                print_row("unit frame update (CPU)", count, update * 1e3, "ms")
                print_row("unit frame update (CPU) per unit", count, update / count * 1e9, "ns")
            print_row(f"frame 960x640, {side}x{side} sprites", count, frame * 1e3, "ms")


def sides_of(count):
    return (32, 2) if count < 100000 else (2,)


if __name__ == "__main__":
    main()
