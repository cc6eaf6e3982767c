#!/usr/bin/env bash
# The whole test suite under ThreadSanitizer (clang), through the tsan
# preset: above all tests/threads_test.cpp, which parses on several threads
# at once. Any report fails the run.
set -euo pipefail
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The TSan runtime of this clang cannot lay out its shadow memory when the
# kernel randomises mmap addresses with more than 28 bits; then run without
# address randomisation.
run=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ] &&
    setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" cmake --workflow --preset tsan
