#!/usr/bin/env bash
# The whole test suite built for 32-bit x86 (-m32), the platform the parser
# runs on in its host program. GoogleTest is built for i386 from the source
# that Debian's googletest package ships.
set -euo pipefail
cmake -B build-i386 --toolchain cmake/i386-toolchain.cmake -DPARAMS_WERROR=ON \
    -DPARAMS_GTEST_SOURCE_DIR=/usr/src/googletest
cmake --build build-i386 -j"$(nproc)"
# Make sure the binaries really are 32-bit before trusting their results.
file -L build-i386/tests/smoke_test | grep -q "ELF 32-bit"
ctest --test-dir build-i386 --output-on-failure -j"$(nproc)"
