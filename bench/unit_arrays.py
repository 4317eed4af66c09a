"""UnitManager.getUnitArrays() against the Python loop over the units' properties it replaces,
and moveUnitsByIdTo against unit.moveTo one by one, on a 256 x 256-cell terrain with 10 000 and
100 000 animated walkers of two types (the windowless scene of bench/state.py). The loop reads
the properties a learning agent reads most: id, position, direction, speed, type, layer."""
import sys

import numpy as np

import omraengine as oe
from common import median_seconds, print_row
from units import windowless_walkers


def python_loop(units):
    rows = [(u.id, u.position.x, u.position.y, u.direction.x, u.direction.y, u.speed, u.type, u.currentTexture)
            for u in units.getElements()]
    return np.array(rows, dtype=np.float64)


def main():
    counts = [int(a) for a in sys.argv[1:]] or [10000, 100000]
    for count in counts:
        seen = []
        context, window = windowless_walkers(count, prepare=lambda unit: seen or seen.append(unit.manager))
        units = seen.pop()
        print_row("getUnitArrays", count, median_seconds(units.getUnitArrays, repeats=11, warmup=2) * 1000, "ms")
        print_row("Python loop over 6 properties", count, median_seconds(lambda: python_loop(units), repeats=3) * 1000, "ms")
        # Orders to every unit: both from the same snapshot, each timed once after a warm-up.
        ids = units.getUnitArrays()["id"]
        goals = np.random.default_rng(1).uniform(1, 255, size=(len(ids), 2))
        snapshot = window.snapshot()
        listed = units.getElements()

        def batched():
            window.restore(snapshot)
            units.moveUnitsByIdTo(ids, goals)

        def one_by_one():
            window.restore(snapshot)
            for unit, (x, y) in zip(listed, goals.tolist()):
                unit.moveTo(oe.Vec2(x, y))

        restore = median_seconds(lambda: window.restore(snapshot), repeats=3)
        print_row("moveUnitsByIdTo, all units", count, (median_seconds(batched, repeats=3) - restore) * 1000, "ms")
        print_row("unit.moveTo in a Python loop", count, (median_seconds(one_by_one, repeats=3) - restore) * 1000, "ms")
        del units, listed, snapshot, window, context


if __name__ == "__main__":
    main()
