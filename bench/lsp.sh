#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# What `params lsp` costs, against `params lint`:
#   - time: a diagnostics update of a 1 MB file (a didChange of one line,
#     to its publishDiagnostics, in a running server) against a whole
#     `params lint FILE` process on the same bytes; LSP_ROUNDS rounds,
#     the two alternating, min / median / max of each, and the median of
#     the per-round ratios (target < 3);
#   - memory: a 100 MB file opened (didOpen, then its diagnostics), the
#     server's peak and resident set (VmHWM, VmRSS) against the file's
#     size (target <= 4).
# Both files are sections of parameters as a server's configuration has
# them, with a few findings (a duplicate name in each of some sections).
# A manual benchmark: CI does not run it.
#
#   bench/lsp.sh                 # about a minute after the build
#
# Environment: PARAMS (a params command to use; default: built in
# BENCH_BUILD, default build-bench, as the other scripts do), LSP_ROUNDS
# (default 15), LSP_BIG_MB (default 100), LSP_CPU (the CPU the processes
# are pinned to, default the last one; "none" leaves them to the
# scheduler).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${PARAMS:-}" ]; then
    build=${BENCH_BUILD:-build-bench}
    # shellcheck source=build_library.sh
    . bench/build_library.sh
    bench_build_library "$build"
    cmake --build "$build" -j"$(nproc)" --target params >/dev/null
    PARAMS=$build/tools/params/params
fi
exec python3 bench/lsp_drive.py "$PARAMS" "${LSP_ROUNDS:-15}" \
    "${LSP_BIG_MB:-100}" "${LSP_CPU:-$(($(nproc) - 1))}"
