"""Window_.snapshot and Window_.restore on a 256 x 256-cell terrain with 10 000 and 100 000
animated units of a script subclass (each with an attribute, so every unit's attributes are
copied too) walking to targets, of two types that see each other, after a few steps: the median
time of one snapshot and of one restore over repeated calls. A restore includes the rebuild of
the visibility grids."""
import sys

import omraengine as oe
from common import median_seconds, print_row
from units import windowless_walkers


class Walker(oe.Unit):
    pass


def snapshot_and_restore_seconds(count):
    context, window = windowless_walkers(count, Walker, lambda unit: setattr(unit, "health", 5))
    snapshot = window.snapshot()
    taken = median_seconds(window.snapshot, repeats=11, warmup=2)
    restored = median_seconds(lambda: window.restore(snapshot), repeats=11, warmup=2)
    del snapshot, window, context
    return taken, restored


def main():
    counts = [int(a) for a in sys.argv[1:]] or [10000, 100000]
    for count in counts:
        taken, restored = snapshot_and_restore_seconds(count)
        print_row("snapshot", count, taken * 1000, "ms")
        print_row("restore", count, restored * 1000, "ms")


if __name__ == "__main__":
    main()
