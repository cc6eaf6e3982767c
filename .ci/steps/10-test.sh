#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's test command (its quick start's second line): build
# everything and run every test.
set -euo pipefail
apt-get install -y libgtest-dev && cmake -B build && cmake --build build -j"$(nproc)" && ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)"
