"""Terrain costs: one mesh rebuild and one index rebuild of square terrains, per rebuild and per
cell, and the frame time of a window showing a 256 x 256-cell terrain, still and edited every frame."""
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

    # A one-vertex edit marks the mesh dirty and a one-cell edit the indices: each applyEdits()
    # then pays exactly one rebuild of that half.
    def mesh():
        flip[0] ^= 1
        hm.setHeight(corner, float(flip[0]))
        hm.applyEdits()

    def indices():
        flip[0] ^= 1
        hm.setTextureID(corner, flip[0])
        hm.applyEdits()

    repeats = 9 if n <= 256 else 5
    return median_seconds(mesh, repeats), median_seconds(indices, repeats)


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


def main():
    context = oe.Context()
    window = oe.Window_(oe.iVec2(64, 64))
    for n in (64, 256, 512):
        mesh, indices = rebuild_costs(window, n)
        cells = n * n
        print_row("terrain mesh rebuild", f"{n}x{n}", mesh * 1e3, "ms")
        print_row("terrain mesh rebuild per cell", f"{n}x{n}", mesh / cells * 1e9, "ns")
        print_row("terrain index rebuild", f"{n}x{n}", indices * 1e3, "ms")
        print_row("terrain index rebuild per cell", f"{n}x{n}", indices / cells * 1e9, "ns")
    del window, context
    print_row("frame, no terrain (320x240)", "0", frame_time(0) * 1e3, "ms")
    print_row("frame with terrain (320x240)", "256x256", frame_time(256) * 1e3, "ms")
    print_row("frame with terrain edited each frame", "256x256", frame_time(256, edit_every_frame=True) * 1e3, "ms")


if __name__ == "__main__":
    main()
