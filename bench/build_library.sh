# SPDX-License-Identifier: MIT
# Sourced by compare.sh and oneshot.sh, so that their figures come from one
# build of this library: Release at -O2 (what distributions build with),
# with the input generator and this library's driver.

# bench_build_library DIR
bench_build_library() {
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DPARAMS_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$1" -j"$(nproc)" --target bench_gen bench_driver_params \
        >/dev/null
}
