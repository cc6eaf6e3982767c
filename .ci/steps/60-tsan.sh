#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite under ThreadSanitizer (clang), through the tsan
# preset, whose test environment makes any report fatal: above all
# tests/threads_test.cpp, which parses on several threads at once.
set -euo pipefail
# The TSan runtime of this clang cannot lay out its shadow memory when the
# kernel randomises mmap addresses with more than 28 bits; then run without
# address randomisation.
run=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ] &&
    setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" cmake --preset tsan
"${run[@]}" cmake --build --preset tsan
"${run[@]}" ctest --preset tsan -j"$(nproc)"
