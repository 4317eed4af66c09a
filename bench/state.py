"""Window_.stateHash on a 256 x 256-cell terrain with 10 000 and 100 000 animated units walking to
targets, of two types that see each other, after a few steps: the median time of one hash over
repeated calls (the terrain's share, the same at both counts, included)."""
import pathlib
import random
import sys
import tempfile

import omraengine as oe
from common import median_seconds, print_row
from units import CELLS, animated_asset


def hash_seconds(count):
    context = oe.Context(1)
    window = oe.Window_.createWindowless()
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    units = window.create(oe.UnitManager, terrain)
    units.setVisibleTypes(1, [2], 4.0)
    units.setVisibleTypes(2, [1], 4.0)
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as folder:
        asset = animated_asset(pathlib.Path(folder), 2)
        for i in range(count):
            unit = units.create(oe.Unit, asset, oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
            unit.type = 1 + i % 2
            unit.speed = rng.uniform(0.5, 2.0)
            unit.setTarget(oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
            unit.startAnimation(0)
    window.run(3)
    seconds = median_seconds(window.stateHash, repeats=21, warmup=3)
    del units, terrain, window, context
    return seconds


def main():
    counts = [int(a) for a in sys.argv[1:]] or [10000, 100000]
    for count in counts:
        print_row("stateHash", count, hash_seconds(count) * 1000, "ms")


if __name__ == "__main__":
    main()
