#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite built for 32-bit x86 (-m32), the platform the parser
# runs on in its host program, through the i386 preset. GoogleTest is built
# for i386 from the source that Debian's googletest package ships.
set -euo pipefail
cmake --preset i386
cmake --build --preset i386
# Make sure the binaries really are 32-bit before trusting their results.
file -L build/i386/tests/smoke_test | grep -q "ELF 32-bit"
ctest --preset i386 -j"$(nproc)"
