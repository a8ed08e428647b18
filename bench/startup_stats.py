#!/usr/bin/env python3
"""Ratio of two programs' median start-up times with a resampled 90% interval.

startup_stats.py FILE_A FILE_B: each file holds one time in ms per line. Prints
"ratio lo hi n_a n_b": median(A) / median(B) and the 5th and 95th percentiles of that ratio
over 2000 resamplings (with replacement) of both sets of runs.
"""
import random
import statistics
import sys


def times(path):
    with open(path) as f:
        return [float(line) for line in f if line.strip()]


def main():
    a, b = times(sys.argv[1]), times(sys.argv[2])
    rng = random.Random(1)
    ratios = sorted(
        statistics.median(rng.choices(a, k=len(a))) / statistics.median(rng.choices(b, k=len(b)))
        for _ in range(2000)
    )
    ratio = statistics.median(a) / statistics.median(b)
    print(f"{ratio:.3f} {ratios[100]:.3f} {ratios[1900]:.3f} {len(a)} {len(b)}")


main()
