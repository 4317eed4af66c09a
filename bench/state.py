"""Window_.stateHash on a 256 x 256-cell terrain with 10 000 and 100 000 animated units walking to
targets, of two types that see each other, after a few steps: the median time of one hash over
repeated calls (the terrain's share, the same at both counts, included)."""
import sys

from common import median_seconds, print_row
from units import windowless_walkers


def hash_seconds(count):
    context, window = windowless_walkers(count)
    seconds = median_seconds(window.stateHash, repeats=21, warmup=3)
    del window, context
    return seconds


def main():
    counts = [int(a) for a in sys.argv[1:]] or [10000, 100000]
    for count in counts:
        print_row("stateHash", count, hash_seconds(count) * 1000, "ms")


if __name__ == "__main__":
    main()
