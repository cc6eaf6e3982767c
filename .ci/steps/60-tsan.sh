#!/usr/bin/env bash
# The whole test suite under ThreadSanitizer (clang), through the tsan
# preset: above all tests/threads_test.cpp, which parses on several threads
# at once. Any report fails the run.
set -euo pipefail
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake --workflow --preset tsan
