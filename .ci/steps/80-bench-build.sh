#!/usr/bin/env bash
# Keeps the benchmarks building and running: bench_parse on two small cases
# with a tiny time budget (the figures mean nothing here; the side-by-side
# comparison, bench/compare.sh, is run by hand).
set -euo pipefail
cmake -S . -B build-ci-bench -DCMAKE_BUILD_TYPE=Release -DPARAMS_WERROR=ON \
    -DPARAMS_BUILD_BENCHMARKS=ON -DPARAMS_BUILD_TESTS=OFF -DPARAMS_BUILD_TOOLS=OFF
cmake --build build-ci-bench -j"$(nproc)" --target bench_parse bench_gen
build-ci-bench/bench/bench_parse --benchmark_filter='^(typical|continued_single_byte|nested)/' \
    --benchmark_min_time=0.01 --benchmark_repetitions=1
build-ci-bench/bench/bench_gen --quick build-ci-bench/inputs
