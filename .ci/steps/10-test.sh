#!/usr/bin/env bash
# The README's test command: build everything and run every test.
set -euo pipefail
cmake -B build -DPARAMS_WERROR=ON && cmake --build build -j"$(nproc)" && ctest --test-dir build --output-on-failure -j"$(nproc)"
