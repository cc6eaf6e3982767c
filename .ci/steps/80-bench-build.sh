#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the benchmarks building and running, through the bench preset:
# bench_parse on two small cases with a tiny time budget (the figures mean
# nothing here; the side-by-side comparison, bench/compare.sh, is run by
# hand).
set -euo pipefail
cmake --preset bench
cmake --build --preset bench
build/bench/bench/bench_parse --benchmark_filter='^(typical|continued_single_byte|nested)/' \
    --benchmark_min_time=0.01 --benchmark_repetitions=1
build/bench/bench/bench_gen --quick build/bench/inputs
