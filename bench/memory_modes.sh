#!/usr/bin/env bash
# The floor and this library under three settings of glibc's allocator, on
# the inputs compare.sh wrote, to show how much of a gap is fresh memory.
#
# The drivers free their blocks after each repetition. The floor holds one
# block (the file); this library holds two (the file and the line buffer,
# which on a long logical line is as large as the line). With glibc's
# defaults the floor's one block stays below the heap's trim threshold and
# is reused, warm, by the next repetition, while the two blocks together
# pass it: the heap is trimmed after each parse and the next one faults its
# pages in afresh. The settings:
#
#   default  glibc as it comes
#   warm     trim and mmap thresholds at their maximum: freed memory stays
#            in the heap, both programs reuse warm pages
#   cold     the mmap threshold fixed at 128 KB: every block above it is a
#            fresh mapping, both programs fault in every page each time
#
# Neither driver is changed; only GLIBC_TUNABLES differs.
#
#   bench/compare.sh [--quick]   # builds the drivers and writes the inputs
#   bench/memory_modes.sh        # then this (about a minute)
#
# Environment: BENCH_BUILD (default build-bench), BENCH_DATA (default
# $BENCH_BUILD/inputs), BENCH_MIN_SECONDS (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD:-build-bench}
data=${BENCH_DATA:-$build/inputs}
export BENCH_MIN_SECONDS=${BENCH_MIN_SECONDS:-1}
floor=$build/compare/floor
params=$build/bench/bench_driver_params
for tool in "$floor" "$params"; do
    if [ ! -x "$tool" ]; then
        echo "memory_modes.sh: $tool is missing; run bench/compare.sh first" >&2
        exit 1
    fi
done

max=4000000000 # above any input here; glibc takes it for both thresholds
declare -A tunables=(
    [default]=""
    [warm]="glibc.malloc.trim_threshold=$max:glibc.malloc.mmap_threshold=$max"
    [cold]="glibc.malloc.mmap_threshold=131072"
)

mbps() { # driver code-page file... -> MB/s of the best run
    local driver=$1 cp=$2
    shift 2
    BENCH_CODEPAGE=$cp "$driver" "$@" |
        awk -F'\t' '{ printf "%.0f", $5 / $6 / 1e6 }'
}

echo "| input | setting | floor MB/s | params MB/s | params / floor |"
echo "|---|---|---|---|---|"
for input in typical long_line_1MB long_line_10MB long_line_100MB continued \
    continued_cp932; do
    case $input in
    continued*) file=$data/continued.conf ;;
    *) file=$data/$input.conf ;;
    esac
    [ -f "$file" ] || continue
    cp=""
    [ "$input" = continued_cp932 ] && cp=932
    for setting in default warm cold; do
        export GLIBC_TUNABLES=${tunables[$setting]}
        f=$(mbps "$floor" "" "$file")
        p=$(mbps "$params" "$cp" "$file")
        unset GLIBC_TUNABLES
        awk -v i="$input" -v s="$setting" -v f="$f" -v p="$p" \
            'BEGIN { printf "| %s | %s | %d | %d | %.0f%% |\n", i, s, f, p, 100 * p / f }'
    done
done
