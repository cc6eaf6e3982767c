#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python module's document against Python's configparser, and its memory.

    bench/python_document.py [--module DIR] [--gen BENCH_GEN] [--rounds N]
                             [--inputs DIR] [--big-mb N]

Time: on bench's typical input of 1 MB (bench_gen's typical_1MB), load and
get of every value (each section of sections(), each name of names(), its
get()), and load and items() of every section, beside configparser's read
and items() of every section (no interpolation, as compare.sh runs it). The
three run in turn in one process, each round in another order, so that a
machine whose load comes and goes slows all of them alike; the table gives
min / median / max over the rounds and the median of the per-round ratios.

Memory: the peak resident set (VmHWM) of a fresh interpreter that imports
the module and loads the typical input of --big-mb MB (100), and the same
just before the load.

The module is imported from --module (build/default/python); the inputs are
written by bench_gen (build/bench/bench/bench_gen) into --inputs
(build/bench/inputs) when they are not there yet. Targets: the load and get
of every value within 0.15x configparser's time, the peak within 3x the
file's size.
"""
import argparse
import configparser
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


def arguments():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--module", default=str(ROOT / "build/default/python"))
    a.add_argument("--gen", default=str(ROOT / "build/bench/bench/bench_gen"))
    a.add_argument("--inputs", default=str(ROOT / "build/bench/inputs"))
    a.add_argument("--rounds", type=int, default=21)
    a.add_argument("--big-mb", type=int, default=100)
    return a.parse_args()


def input_file(args, name):
    path = pathlib.Path(args.inputs) / (name + ".conf")
    if not path.exists():
        subprocess.run([args.gen, args.inputs, name], check=True)
    return str(path)


def params_get_every(params, path):
    doc = params.load(path, follow_includes=False)
    n = 0
    for section in doc.sections():
        for name in doc.names(section):
            n += doc.get(section, name) is not None
    return n


def params_items(params, path):
    doc = params.load(path, follow_includes=False)
    return sum(len(doc.items(section)) for section in doc.sections())


def configparser_items(_, path):
    cp = configparser.ConfigParser(interpolation=None)
    with open(path, encoding="latin-1") as f:
        cp.read_file(f)
    return sum(len(cp.items(section, raw=True)) for section in cp.sections())


CASES = [
    ("params: load + get of every value", params_get_every),
    ("params: load + items() of every section", params_items),
    ("configparser: read + items() of every section", configparser_items),
]


def timed(call, params, path):
    start = time.perf_counter()
    values = call(params, path)
    return time.perf_counter() - start, values


def time_cases(args, params, path):
    seconds = {name: [] for name, _ in CASES}
    values = {}
    for name, call in CASES:  # once each, untimed: imports, caches
        values[name] = call(params, path)
    for r in range(args.rounds):
        shift = r % len(CASES)
        for name, call in CASES[shift:] + CASES[:shift]:
            t, values[name] = timed(call, params, path)
            seconds[name].append(t)
    base = seconds[CASES[-1][0]]
    print("%d rounds on %s (%d bytes), ms:\n" % (args.rounds, path,
                                                os.path.getsize(path)))
    print("| case | values | min | median | max | / configparser |")
    print("|---|---|---|---|---|---|")
    for name, _ in CASES:
        s = seconds[name]
        ratio = statistics.median(a / b for a, b in zip(s, base))
        print("| %s | %d | %.2f | %.2f | %.2f | %.3fx |" % (
            name, values[name], min(s) * 1e3, statistics.median(s) * 1e3,
            max(s) * 1e3, ratio))
    return statistics.median(
        a / b for a, b in zip(seconds[CASES[0][0]], base))


# The peak resident set of this process's memory, from /proc: unlike
# getrusage's ru_maxrss, which Linux carries over an exec from the parent
# (here the timing's interpreter), it starts with the child's own image.
PEAK = """
def peak_mb():
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) * 1024 / 1e6
"""


def peaks(args, path):
    code = PEAK + ("import params\nbefore = peak_mb()\n"
                   "d = params.load(%r, follow_includes=False)\n"
                   "print(before, peak_mb())\n" % path)
    out = subprocess.run([sys.executable, "-c", code],
                         env=dict(os.environ, PYTHONPATH=args.module),
                         check=True, capture_output=True, text=True)
    return [float(x) for x in out.stdout.split()]


def measure_memory(args):
    path = input_file(args, "typical_%dMB" % args.big_mb)
    size = os.path.getsize(path) / 1e6
    before, peak = peaks(args, path)
    print("\nparams.load of %s (%.1f MB): peak resident %.1f MB, %.2fx the "
          "file; the interpreter with the module before it %.1f MB, so the "
          "load added %.1f MB (%.2fx)" % (
              path, size, peak, peak / size, before, peak - before,
              (peak - before) / size))
    return peak / size


def main():
    args = arguments()
    sys.path.insert(0, args.module)
    import params  # pylint: disable=import-outside-toplevel

    ratio = time_cases(args, params, input_file(args, "typical_1MB"))
    memory = measure_memory(args)
    print("\ntargets: load + get <= 0.15x configparser: %.3fx, %s; peak <= "
          "3x the file: %.2fx, %s" % (
              ratio, "met" if ratio <= 0.15 else "MISSED", memory,
              "met" if memory <= 3 else "MISSED"))


main()
