#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library, the params command, params-dump and the tests cross-built
# for 64-bit Windows with MinGW-w64 (the mingw preset), and the unit tests
# and both programs' golden tests run under Wine, in a Wine prefix of
# their own that is removed afterwards. Each stage is
# bounded in time, so that a Wine that hangs fails the step instead of the
# whole run.
set -euo pipefail
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# The build lists each test binary's tests by running it, so Wine must be
# set up before the build.
timeout 180 "$wine" wineboot --init
cmake --preset mingw
timeout 1800 cmake --build --preset mingw
# Make sure the binaries really are Windows programs before trusting them.
file -L build/mingw/tests/smoke_test.exe | grep -q "PE32+ executable"
file -L build/mingw/tools/params-dump/params-dump.exe | grep -q "PE32+ executable"
file -L build/mingw/tools/params/params.exe | grep -q "PE32+ executable"
timeout 600 ctest --preset mingw -j"$(nproc)"
