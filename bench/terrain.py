"""Terrain costs: a whole mesh rebuild and a whole index rebuild of square terrains, per rebuild
and per cell, and the rebuild of the one chunk a one-vertex edit reaches; the frame time of a
window showing a 256 x 256-cell terrain, still and edited every frame; the frame time of the
strategy view (HeightmapCamera defaults) at 960 x 640 over 256² and 1024² terrains, still and
with a brush edit (a 5 x 5 square of heights) every frame, and the memory a 1024² terrain adds
to the process (its lists and, llvmpipe keeping buffers in process memory, its GL buffers)."""
import math
import time

import omraengine as oe
from common import median_seconds, print_row

WINDOW = oe.iVec2(320, 240)


def hills(n):
    return [3 * math.sin(x * 0.11) * math.cos(y * 0.07) + 0.02 * (x + y) for x in range(n + 1) for y in range(n + 1)]


def patches(n):
    """Texture ids in 16-cell patches: four textures and plain colour, as a painted map has."""
    return [((x // 16) + (y // 16)) % 5 - 1 for x in range(n) for y in range(n)]


def rebuild_costs(window, n):
    hm = oe.Heightmap(window, oe.iVec2(n, n), hills(n), patches(n))
    corner = oe.iVec2(0, 0)
    flip = [0]

    heights, ids = hm.getHeights(), hm.getTextureIDs()

    # A whole-list edit makes every chunk of its half stale; a one-vertex edit one chunk.
    def mesh():
        hm.setHeights(heights)
        hm.applyEdits()

    def indices():
        hm.setTextureIDs(ids)
        hm.applyEdits()

    def chunk():
        flip[0] ^= 1
        hm.setHeight(corner, float(flip[0]))
        hm.applyEdits()

    repeats = 9 if n <= 256 else 5
    return median_seconds(mesh, repeats), median_seconds(indices, repeats), median_seconds(chunk, 21)


def frame_time(n, frames=30, edit_every_frame=False):
    context = oe.Context()
    window = oe.Window_(WINDOW)
    hm = window.create(oe.Heightmap, oe.iVec2(n, n), hills(n), patches(n))
    camera = window.camera
    camera.targetPosition = oe.Vec3(n / 2, -n * 0.25, n * 0.6)
    camera.targetDirection = oe.Vec3(0, 1, -0.9)
    timers = window.create(oe.TimerManager)
    count = [0]
    start = [0.0]

    def tick():
        count[0] += 1
        if edit_every_frame:
            hm.setHeight(oe.iVec2(count[0] % n, 3), float(count[0] % 7))
        if count[0] == 5:
            # The first frames pay the start-up (program linking, first uploads): skip them.
            start[0] = time.perf_counter()
        if count[0] >= frames + 5:
            window.close()

    timers.addAbsoluteTimer(tick, 0, True)
    window.run()
    elapsed = (time.perf_counter() - start[0]) / frames
    del window, context
    return elapsed


def resident_bytes():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def strategy_frame(n, frames=20, brush=False):
    """Median frame time of the HeightmapCamera's default view over the middle of an n² terrain,
    and how much the process grew from before the terrain to its last frame."""
    context = oe.Context()
    window = oe.Window_(oe.iVec2(960, 640))
    before = resident_bytes()
    hm = window.create(oe.Heightmap, oe.iVec2(n, n), hills(n), patches(n))
    hm.applyEdits()
    camera = oe.HeightmapCamera(hm)
    # The hills rise toward the far corner: the camera rides the ground rather than sit inside it.
    camera.followTerrainHeight = True
    window.camera = camera
    timers = window.create(oe.TimerManager)
    stamps = []

    def tick():
        stamps.append(time.perf_counter())
        if brush:
            height = float(len(stamps) % 4)
            for x in range(n // 2 - 2, n // 2 + 3):
                for y in range(n // 2 - 2, n // 2 + 3):
                    hm.setHeight(oe.iVec2(x, y), height)
        if len(stamps) >= frames + 5:
            window.close()

    timers.addAbsoluteTimer(tick, 0, True)
    window.run()
    grown = resident_bytes() - before
    del window, hm, context
    # The first frames pay the start-up (program linking, first uploads): skipped.
    times = [b - a for a, b in zip(stamps[5:], stamps[6:])]
    return sorted(times)[len(times) // 2], grown


def main():
    context = oe.Context()
    window = oe.Window_(oe.iVec2(64, 64))
    for n in (64, 256, 512):
        mesh, indices, chunk = rebuild_costs(window, n)
        cells = n * n
        print_row("terrain mesh rebuild", f"{n}x{n}", mesh * 1e3, "ms")
        print_row("terrain mesh rebuild per cell", f"{n}x{n}", mesh / cells * 1e9, "ns")
        print_row("terrain index rebuild", f"{n}x{n}", indices * 1e3, "ms")
        print_row("terrain index rebuild per cell", f"{n}x{n}", indices / cells * 1e9, "ns")
        print_row("terrain one-vertex edit, chunk rebuild", f"{n}x{n}", chunk * 1e3, "ms")
    del window, context
    print_row("empty window 960x640", "0", strategy_frame(0)[0] * 1e3, "ms")
    for n in (256, 1024):
        still, _ = strategy_frame(n)
        edited, grown = strategy_frame(n, brush=True)
        print_row("strategy view 960x640, still", f"{n}x{n}", still * 1e3, "ms")
        print_row("strategy view 960x640, brush edit", f"{n}x{n}", edited * 1e3, "ms")
        print_row("terrain memory (process growth)", f"{n}x{n}", grown / 2**20, "MiB")
    print_row("frame, no terrain (320x240)", "0", frame_time(0) * 1e3, "ms")
    print_row("frame with terrain (320x240)", "256x256", frame_time(256) * 1e3, "ms")
    print_row("frame with terrain edited each frame", "256x256", frame_time(256, edit_every_frame=True) * 1e3, "ms")


if __name__ == "__main__":
    main()
