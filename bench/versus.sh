#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# pm_process against an older commit of the library, in one run and one
# process: the library is built as a shared object from OLD (in a
# temporary git worktree, removed after) and from this checkout's working
# tree (or from VERSUS_NEW, another commit) with the same flags, and
# bench/versus.cpp loads both and times them on bench_parse's inputs in
# short batches that take turns (see there), on one CPU.
#
#   bench/versus.sh OLD                  every case but the 100 and 200 MB ones
#   bench/versus.sh OLD typical nested   the cases named
#   bench/versus.sh HEAD                 A/A (with src/ unmodified): the
#                                        same sources on both sides, which
#                                        shows the noise of the method
#
#   VERSUS_BUILD=DIR     build directory (build/versus)
#   VERSUS_NEW=COMMIT    the newer side (default: the working tree)
#   VERSUS_FLAGS=F       compile flags of both libraries ("-O2 -DNDEBUG
#                        -ftls-model=initial-exec": -O2 as
#                        bench/build_library.sh; the TLS model makes the
#                        parser's thread_local state cost what it costs in
#                        a program linked with the static library, which is
#                        what bench_parse, compare.sh and oneshot.sh time;
#                        without it, each access to it in a shared object
#                        calls __tls_get_addr, see bench/README.md)
#   VERSUS_ROUNDS=N      rounds of one batch of each side per case (100)
#   VERSUS_BATCH_MS=MS   the length of a batch (20)
#   VERSUS_CPU=N         the CPU the run is pinned to (the last one; "none"
#                        leaves it to the scheduler)
#   VERSUS_LIMIT=X       the largest median new / old that passes (1.03)
#
# The table goes to stdout and to $VERSUS_BUILD/versus.md.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
    sed -n '4,/^set -e/p' "$0" | sed 's/^# \{0,1\}//; /^set -e/d'
    exit 2
fi
old_rev=$1
shift
build=${VERSUS_BUILD:-build/versus}
flags=${VERSUS_FLAGS:-"-O2 -DNDEBUG -ftls-model=initial-exec"}
rounds=${VERSUS_ROUNDS:-100}
batch=${VERSUS_BATCH_MS:-20}
cpu=${VERSUS_CPU:-$(($(nproc) - 1))}
limit=${VERSUS_LIMIT:-1.03}

mkdir -p "$build"
build=$(cd "$build" && pwd)
trees=()
cleanup() {
    for t in "${trees[@]}"; do
        git worktree remove --force "$t" >/dev/null 2>&1 || true
    done
}
trap cleanup EXIT

# checkout REV: a worktree of REV, its directory in $tree
checkout() {
    tree=$(mktemp -d /tmp/params-versus.XXXXXX)
    rmdir "$tree"
    git worktree add --detach "$tree" "$1" >/dev/null 2>&1 ||
        { echo "versus.sh: cannot check out $1" >&2; exit 2; }
    trees+=("$tree")
}

checkout "$old_rev"
old_src=$tree
if [ -n "${VERSUS_NEW:-}" ]; then
    checkout "$VERSUS_NEW"
    new_src=$tree
    new_name=$(git rev-parse --short "$VERSUS_NEW")
else
    new_src=$PWD
    new_name="$(git rev-parse --short HEAD) (working tree$(
        git diff --quiet HEAD -- src || echo ', src/ modified'))"
fi
old_name=$(git rev-parse --short "$old_rev")

# build_side SIDE SRC: the shared library from SRC, its path in $lib
build_side() {
    local dir=$build/$1 log=$build/$1.log
    rm -rf "$dir" # its cache names the last run's worktree
    if ! cmake -S "$2" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
        -DPARAMS_BUILD_TESTS=OFF -DPARAMS_BUILD_TOOLS=OFF \
        -DPARAMS_BUILD_BENCHMARKS=OFF -DPARAMS_INSTALL=OFF \
        -DBUILD_SHARED_LIBS=ON >"$log" 2>&1 ||
        ! cmake --build "$dir" -j"$(nproc)" --target params_params >>"$log" 2>&1
    then
        cat "$log"
        exit 1
    fi
    lib=$(find "$dir/src" -maxdepth 1 -type f -name 'libparams.so*' | head -n 1)
    [ -n "$lib" ] || { echo "versus.sh: no shared library in $dir" >&2; exit 1; }
}
build_side old "$old_src"
old_lib=$lib
build_side new "$new_src"
new_lib=$lib

driver=$build/versus
"${CXX:-c++}" -std=c++17 -O2 -Wall -Wextra -Wpedantic -Werror -Ibench -Itests \
    bench/versus.cpp bench/inputs.cpp -ldl -o "$driver"

pin=()
[ "$cpu" != none ] && pin=(taskset -c "$cpu")
start=$(date +%s)
status=0
{
    echo "old: $old_name; new: $new_name; both built with $flags (shared);" \
        "$rounds rounds of one $batch ms batch of each side per case, in" \
        "alternating order, in one process on CPU $cpu"
    echo
    "${pin[@]}" "$driver" "$old_lib" "$new_lib" "$rounds" "$batch" "$limit" \
        "$@" || status=$?
    echo "($(($(date +%s) - start)) s; load average $(cut -d' ' -f1-3 /proc/loadavg))"
    exit "$status"
} | tee "$build/versus.md"
exit "${PIPESTATUS[0]}"
