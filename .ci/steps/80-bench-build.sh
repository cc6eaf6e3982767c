#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the benchmarks building and running, through the bench preset:
# bench_parse on three small cases with a tiny time budget (the figures mean
# nothing here; the side-by-side comparison, bench/compare.sh, is run by
# hand).
set -euo pipefail
cmake --preset bench
cmake --build --preset bench
# A case whose parse fails reports an error instead of a time; that fails
# the step, so that every case, params_parse() ones included, stays one
# that parses.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
build/bench/bench/bench_parse --benchmark_filter='^(typical|continued_single_byte|nested)/' \
    --benchmark_min_time=0.01 --benchmark_repetitions=1 | tee "$out"
if grep -q 'ERROR OCCURRED' "$out"; then
    echo "80-bench-build: a benchmark case failed to parse" >&2
    exit 1
fi
build/bench/bench/bench_gen --quick build/bench/inputs
