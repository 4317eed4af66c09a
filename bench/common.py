"""Shared helpers of the benchmarks: medians of repeated runs and the table they print."""
import statistics
import time


def median_seconds(action, repeats=7, warmup=1):
    for _ in range(warmup):
        action()
    samples = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        samples.append(time.perf_counter() - start)
    return statistics.median(samples)


def print_row(what, size, value, unit):
    print(f"{what:<40} {size:>12} {value:>12.3f} {unit}", flush=True)
