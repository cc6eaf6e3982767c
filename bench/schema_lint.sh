#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# What a schema costs `params lint`, as whole processes: on bench_gen's
# 1 MB typical file, `params lint --schema S FILE` against `params lint
# FILE`, S being what `params schema infer FILE` writes for it (so every
# section and name is in it, and the validation looks at every value).
# The two alternate, SCHEMA_PAIRS pairs of one process each, the order
# swapped from pair to pair, after one untimed run of each; each time is
# the whole process, from a monotonic clock in python3 around the spawn.
# It reports min / median / max of each and the median of the per-pair
# ratios schema / plain (target <= 2).
# A manual benchmark: CI does not run it.
#
#   bench/schema_lint.sh          # about 10 s after the build
#
# Environment: BENCH_BUILD (default build-bench, shared with the other
# scripts; the params command is built there too), BENCH_DATA (default
# $BENCH_BUILD/schema-inputs), SCHEMA_PAIRS (default 15), SCHEMA_CPU (the
# CPU every process is pinned to, default the last one; "none" leaves
# them to the scheduler), SCHEMA_FILE (a schema to use in place of the
# inferred one: bench/typical.schema.json is the one a user would write,
# [global]'s names and one schema for every share-like section).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD:-build-bench}
data=${BENCH_DATA:-$build/schema-inputs}
pairs=${SCHEMA_PAIRS:-15}
cpu=${SCHEMA_CPU:-$(($(nproc) - 1))}

# shellcheck source=build_library.sh
. bench/build_library.sh
bench_build_library "$build"
cmake --build "$build" -j"$(nproc)" --target params >/dev/null
params=$build/tools/params/params

mkdir -p "$data"
conf=$data/typical.conf
schema=$data/typical.schema.json
if [ ! -f "$conf" ] || [ "$build/bench/bench_gen" -nt "$conf" ]; then
    "$build/bench/bench_gen" "$data" typical
fi
if [ -n "${SCHEMA_FILE:-}" ]; then
    schema=$SCHEMA_FILE
else
    "$params" schema infer "$conf" >"$schema"
fi
# The schema must hold the file's every name and pass it: no schema-*
# finding (the lint's own findings are the same in both runs).
if "$params" lint --color=never --schema "$schema" "$conf" |
    grep -q '\[schema-'; then
    echo "schema_lint.sh: $conf does not pass its inferred schema" >&2
    exit 1
fi
echo "schema_lint.sh: $conf ($(wc -c <"$conf") bytes)," \
    "$schema ($(wc -c <"$schema") bytes)" >&2

python3 - "$pairs" "$cpu" "$params" "$conf" "$schema" <<'PY'
import os, statistics, subprocess, sys, time

pairs, cpu, params, conf, schema = sys.argv[1:]
pairs = int(pairs)
argvs = {
    "lint": [params, "lint", "--color=never", conf],
    "lint --schema": [params, "lint", "--color=never", "--schema", schema, conf],
}
cases = list(argvs)
if cpu != "none":
    os.sched_setaffinity(0, {int(cpu)})  # the children inherit it

def run(case):
    start = time.perf_counter()
    # lint exits 1 when it finds anything: the timing takes either.
    status = subprocess.run(argvs[case], stdout=subprocess.DEVNULL).returncode
    if status not in (0, 1):
        sys.exit(f"{case} exited {status}")
    return time.perf_counter() - start

for case in cases:  # the files and the binary into the page cache
    run(case)
times = {case: [] for case in cases}
for r in range(pairs):
    for case in cases if r % 2 == 0 else cases[::-1]:
        times[case].append(run(case))

print(f"{pairs} pairs, {'CPU ' + cpu if cpu != 'none' else 'not pinned'}; ms:")
print("| process | min | median | max |")
print("|---|---|---|---|")
for case in cases:
    t = [x * 1e3 for x in times[case]]
    print(f"| {case} | {min(t):.2f} | {statistics.median(t):.2f} | {max(t):.2f} |")
ratio = statistics.median(
    s / p for s, p in zip(times["lint --schema"], times["lint"]))
print(f"median lint --schema / lint: {ratio:.3f} "
      f"(target <= 2: {'met' if ratio <= 2 else 'missed'})")
PY
