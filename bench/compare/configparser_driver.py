#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Python's configparser (no interpolation), with the same output as the C
drivers (see driver.h): counts, input bytes, best time, runs, status."""
import configparser
import os
import sys
import time


def parse(path, c):
    cp = configparser.ConfigParser(interpolation=None)
    try:
        with open(path, encoding="latin-1") as f:
            cp.read_file(f)
    except configparser.Error as e:
        if not c["why"]:
            c["why"] = type(e).__name__ + ": " + str(e).splitlines()[0][:120]
        return
    for s in cp.sections():
        c["sections"] += 1
        c["names"] += len(s)
        for k, v in cp.items(s, raw=True):
            c["pairs"] += 1
            c["names"] += len(k)
            c["values"] += len(v) if v is not None else 0


def main():
    paths = sys.argv[1:]
    min_seconds = float(os.environ.get("BENCH_MIN_SECONDS") or 1.0)
    max_reps = int(float(os.environ.get("BENCH_MAX_REPS") or 200))
    size = sum(os.stat(p).st_size for p in paths)
    best, spent, runs = None, 0.0, 0
    while True:
        c = dict(sections=0, pairs=0, names=0, values=0, why="")
        start = time.perf_counter()
        for p in paths:
            parse(p, c)
        t = time.perf_counter() - start
        best = t if best is None or t < best else best
        spent += t
        runs += 1
        if spent >= min_seconds or runs >= max_reps:
            break
    status = "error: " + c["why"] if c["why"] else "ok"
    print("%d\t%d\t%d\t%d\t%d\t%.6f\t%d\t%s" % (
        c["sections"], c["pairs"], c["names"], c["values"], size, best, runs,
        status))


main()
