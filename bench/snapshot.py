"""Window_.snapshot and Window_.restore on a 256 x 256-cell terrain with 10 000 and 100 000
animated units of a script subclass (each with an attribute, so every unit's attributes are
copied too) walking to targets, of two types that see each other, after a few steps: the median
time of one snapshot and of one restore over repeated calls. A restore includes the rebuild of
the visibility grids."""
import pathlib
import random
import sys
import tempfile

import omraengine as oe
from common import median_seconds, print_row
from units import CELLS, animated_asset


class Walker(oe.Unit):
    pass


def snapshot_and_restore_seconds(count):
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
            unit = units.create(Walker, asset, oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
            unit.health = 5
            unit.type = 1 + i % 2
            unit.speed = rng.uniform(0.5, 2.0)
            unit.setTarget(oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
            unit.startAnimation(0)
    window.advance(3)
    snapshot = window.snapshot()
    taken = median_seconds(window.snapshot, repeats=11, warmup=2)
    restored = median_seconds(lambda: window.restore(snapshot), repeats=11, warmup=2)
    del snapshot, units, terrain, window, context
    return taken, restored


def main():
    counts = [int(a) for a in sys.argv[1:]] or [10000, 100000]
    for count in counts:
        taken, restored = snapshot_and_restore_seconds(count)
        print_row("snapshot", count, taken * 1000, "ms")
        print_row("restore", count, restored * 1000, "ms")


if __name__ == "__main__":
    main()
