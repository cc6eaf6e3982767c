#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite under AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer, through the sanitize preset: its flags are
# -fsanitize=address,undefined -fno-sanitize-recover=all -g, and its test
# environment turns leak detection on and makes any report fatal, so any
# report fails the run.
set -euo pipefail
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize -j"$(nproc)"
