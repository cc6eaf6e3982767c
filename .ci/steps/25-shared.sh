#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite against the library built as a shared object, through
# the shared preset: the tests, tools and Python module link libparams.so.
# The reference build needs the host layer calls that it hides, so it and
# the targets that run it link an archive of the same objects instead.
set -euo pipefail
cmake --preset shared
cmake --build --preset shared
ctest --preset shared -j"$(nproc)" --output-on-failure --no-tests=error
