"""The scene in the engine: N units walking on a flat 64 x 64-cell terrain seen straight from
above by a fixed camera, sized so that a sprite of side S stands S pixels wide on the screen.
`STYLE` "shadow" gives the sprite a band of translucent shadow texels, which makes the engine
draw its units in both passes (an opaque sprite is drawn in the opaque pass alone). Seen from
straight above, the billboards lean back: a sprite covers some S x 0.7 S pixels.
Usage: engine_scene.py COUNT SIDE [STYLE [SCREENSHOT]]."""
import math
import pathlib
import random
import sys
import tempfile
import time

from PIL import Image

import omraengine as oe

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import scene  # noqa: E402

CELLS = 64
# World units per sprite pixel, and the camera height at which a world unit spans 20 pixels
# (640 pixels = 2 h tan(fov / 2) world units).
UNIT_SIZE_FACTOR = 0.05
HEIGHT = 640 / 20 / (2 * math.tan(math.radians(22.5)))


def asset(folder, side, style):
    pixels = bytearray(scene.sprite_rgba(side))
    if style == "shadow":
        # The lower quarter: translucent black, as a unit's shadow is.
        for y in range(side - max(side // 4, 1), side):
            pixels[y * side * 4:(y + 1) * side * 4] = bytes((0, 0, 0, 100)) * side
    path = pathlib.Path(folder) / "sprite.png"
    Image.frombytes("RGBA", (side, side), bytes(pixels)).save(path)
    return oe.UnitAsset(str(path))


def main():
    count, side, style = scene.arguments()
    context = oe.Context()
    window = oe.Window_(oe.iVec2(*scene.WINDOW))
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    units = window.create(oe.UnitManager, terrain)
    timers = window.create(oe.TimerManager)
    units.baseUnitSizeFactor = UNIT_SIZE_FACTOR
    camera = window.camera
    camera.targetPosition = oe.Vec3(CELLS / 2, CELLS / 2, HEIGHT)
    camera.targetDirection = oe.Vec3(0, 0, -1)
    camera.targetUpVector = oe.Vec3(0, 1, 0)
    half_w, half_h = scene.WINDOW[0] / 40, scene.WINDOW[1] / 40
    rng = random.Random(1)

    def anywhere():
        return oe.Vec2(rng.uniform(CELLS / 2 - half_w, CELLS / 2 + half_w), rng.uniform(CELLS / 2 - half_h, CELLS / 2 + half_h))

    with tempfile.TemporaryDirectory() as folder:
        sprite = asset(folder, side, style)
        for _ in range(count):
            unit = units.create(oe.Unit, sprite, anywhere())
            unit.speed = rng.uniform(0.5, 2.0)
            unit.setTarget(anywhere())

    stamps = []
    started = [None]

    def frame():
        now = time.perf_counter()
        stamps.append(now)
        measured = len(stamps) - 1 - scene.WARMUP_FRAMES
        if measured == 0:
            started[0] = now
        if measured >= scene.FRAMES or (measured >= scene.MIN_FRAMES and now - started[0] > scene.RUN_SECONDS):
            window.close()

    timers.addAbsoluteTimer(frame, 0, True)
    window.run()
    if len(sys.argv) > 4:
        window.saveScreenshot(sys.argv[4])
    times = [(b - a) * 1e3 for a, b in zip(stamps, stamps[1:])][scene.WARMUP_FRAMES:]
    scene.report(times, opaque=sprite.isOpaqueThroughout)
    del window, context


if __name__ == "__main__":
    main()
