"""Window_.saveGame and Window_.loadGame, and Snapshot.toBytes and fromBytes with a restore, on a
256 x 256-cell terrain with 1 000, 10 000 and 100 000 animated units of a script subclass (each
with an attribute, pickled with the script's side) walking to targets, of two types that see
each other, after a few steps: the median time of one save, one load (reading, checking and
unpickling the file, making every unit anew and putting the state back) and the file's size."""
import os
import sys
import tempfile

import omraengine as oe
from common import median_seconds, print_row
from units import windowless_walkers


class Walker(oe.Unit):
    pass


def save_and_load(count, folder):
    context, window = windowless_walkers(count, Walker, lambda unit: setattr(unit, "health", 5))
    path = os.path.join(folder, "bench.save")
    saved = median_seconds(lambda: window.saveGame(path), repeats=7, warmup=1)
    loaded = median_seconds(lambda: window.loadGame(path), repeats=7, warmup=1)
    size = os.path.getsize(path)
    snapshot = window.snapshot()
    to_bytes = median_seconds(snapshot.toBytes, repeats=7, warmup=1)
    data = snapshot.toBytes()
    from_bytes = median_seconds(lambda: window.restore(oe.Snapshot.fromBytes(data)), repeats=7, warmup=1)
    del snapshot, window, context
    return saved, loaded, size, to_bytes, from_bytes


def main():
    counts = [int(a) for a in sys.argv[1:]] or [1000, 10000, 100000]
    with tempfile.TemporaryDirectory() as folder:
        for count in counts:
            saved, loaded, size, to_bytes, from_bytes = save_and_load(count, folder)
            print_row("saveGame", count, saved * 1000, "ms")
            print_row("loadGame", count, loaded * 1000, "ms")
            print_row("save file", count, size / 1024, "KiB")
            print_row("Snapshot.toBytes", count, to_bytes * 1000, "ms")
            print_row("fromBytes + restore", count, from_bytes * 1000, "ms")


if __name__ == "__main__":
    main()
