#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# One-shot figures: what a program that parses its configuration once sees.
# compare.sh reports the best of many parses in one warm process; here each
# driver (this library, inih's ini_parse, and the floor, which reads the file
# and runs memchr through it once) is started afresh ONESHOT_RUNS times per
# input and parses the input once. Each process times its own read and parse
# with CLOCK_MONOTONIC (process start-up and exit are outside the figure) and
# reads its resident set before the parse, its peak during it and what is
# left after the outermost pm_process returned (from /proc/self/status), the
# page faults the parse took and how long it waited for the CPU.
# Beside them, one warm process per driver gives the steady-state figure the
# same way compare.sh does, so both come from one run.
#
#   apt-get install -y libbenchmark-dev libinih-dev
#   bench/oneshot.sh          # about 2 minutes; needs ~1 GB of memory
#
# It writes bench/results/oneshot.tsv (every process), bench/results/oneshot.md
# (the tables and the targets) and replaces the tables in bench/README.md
# between its "oneshot.sh" markers.
#
# Environment: BENCH_BUILD (default build-bench, shared with compare.sh),
# BENCH_DATA (default $BENCH_BUILD/oneshot-inputs), ONESHOT_RUNS (fresh
# processes per input and driver, default 11), ONESHOT_INPUTS (default
# "typical large long_line_116MB"; any name bench_gen knows), ONESHOT_CPU
# (the CPU every process is pinned to with taskset, default the last one;
# "none" leaves them to the scheduler), BENCH_TIMEOUT (seconds per process,
# default 120).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD:-build-bench}
data=${BENCH_DATA:-$build/oneshot-inputs}
runs=${ONESHOT_RUNS:-11}
inputs=${ONESHOT_INPUTS:-typical large long_line_116MB}
timeout_s=${BENCH_TIMEOUT:-120}
results=bench/results
drivers_dir=$build/compare
src=bench/compare
started=$(date +%s)
mkdir -p "$results" "$drivers_dir" "$data"

# Unpinned, a share of the fresh processes here ran about 1.5 times slower,
# all drivers alike: where the scheduler puts a short process, not the
# parse. One CPU for all keeps that out of the spread.
cpu=${ONESHOT_CPU:-$(($(nproc) - 1))}
pin=()
if [ "$cpu" != none ] && command -v taskset >/dev/null; then
    pin=(taskset -c "$cpu")
else
    cpu=none
fi

# --- build: compare.sh's, so that the warm figures match ----------------
# shellcheck source=build_library.sh
. bench/build_library.sh
bench_build_library "$build"
cflags=(-O2 -DNDEBUG -w)
drivers="floor params params-keep0"
cc "${cflags[@]}" -o "$drivers_dir/floor" $src/floor.c
# shellcheck disable=SC2046 # pkg-config's flags are words
if pkg-config --exists inih &&
    cc "${cflags[@]}" -o "$drivers_dir/inih" $src/inih.c \
        $(pkg-config --cflags --libs inih) 2>"$drivers_dir/inih.build.log"; then
    drivers="floor params params-keep0 inih"
else
    echo "oneshot.sh: inih is not built (apt-get install libinih-dev)" >&2
fi

# --- inputs: written once, again when bench_gen changes -------------------
# The size and the longest logical line (physical lines joined where one
# ends in a backslash), for the memory bound, go in NAME.shape.
for input in $inputs; do
    conf=$data/$input.conf
    if [ ! -f "$conf" ] || [ "$build/bench/bench_gen" -nt "$conf" ]; then
        echo "oneshot.sh: writing $conf" >&2
        "$build/bench/bench_gen" "$data" "$input"
    fi
    if [ ! -f "$data/$input.shape" ] || [ "$conf" -nt "$data/$input.shape" ]; then
        LC_ALL=C awk '
            { n = length($0) + 1; size += n; cur += n
              if ($0 !~ /\\[ \t]*$/) { if (cur > longest) longest = cur; cur = 0 } }
            END { if (cur > longest) longest = cur; printf "%d\t%d\n", size, longest }
        ' "$conf" >"$data/$input.shape"
    fi
done

run() { # mode driver input -> the driver's line, or an error line
    local mode=$1 driver=$2 conf=$3 cmd line rc
    local keep=
    case $driver in
    params) cmd=$build/bench/bench_driver_params ;;
    # The same, keeping no freed block for a next parse.
    params-keep0) cmd=$build/bench/bench_driver_params keep=0 ;;
    *) cmd=$drivers_dir/$driver ;;
    esac
    if [ "$mode" = warm ]; then
        line=$(BENCH_KEPT_MEMORY=$keep BENCH_MIN_SECONDS=1 BENCH_MAX_REPS=200 timeout "$timeout_s" \
            ${pin[@]+"${pin[@]}"} "$cmd" "$conf" 2>/dev/null | tail -n 1) && rc=0 || rc=$?
    else
        line=$(BENCH_KEPT_MEMORY=$keep BENCH_MAX_REPS=1 BENCH_MEMORY=1 timeout "$timeout_s" \
            ${pin[@]+"${pin[@]}"} "$cmd" "$conf" 2>/dev/null | tail -n 1) && rc=0 || rc=$?
    fi
    if [ $rc != 0 ] || [ -z "$line" ]; then
        printf -- '-\t-\t-\t-\t-\t-\t-\terror: exit %s\t-\t-\t-\t-\t-\n' "$rc"
    else
        printf '%s\n' "$line" | LC_ALL=C tr -c '[:print:]\t\n' '?'
    fi
}

# Columns: input driver mode run bytes seconds status rss_before_kb peak_kb
# rss_after_kb minor_faults wait_us. A "shape" row holds the file's size and its longest logical
# line in the bytes and seconds columns.
tsv=$results/oneshot.tsv
printf 'input\tdriver\tmode\trun\tbytes\tseconds\tstatus\trss_before_kb\tpeak_kb\trss_after_kb\tminor_faults\twait_us\n' >"$tsv"
for input in $inputs; do
    conf=$data/$input.conf
    printf '%s\tshape\t-\t-\t%s\t-\t-\t-\t-\t-\t-\n' "$input" "$(cat "$data/$input.shape")" >>"$tsv"
    # One process of each driver first, thrown away: the file is then in the
    # page cache and the binaries' pages are too, for every timed process.
    for driver in $drivers; do
        run fresh "$driver" "$conf" >/dev/null
    done
    echo "oneshot.sh: $input: steady state" >&2
    for driver in $drivers; do
        run warm "$driver" "$conf" | awk -F '\t' -v OFS='\t' -v i="$input" -v d="$driver" \
            '{ print i, d, "warm", 0, $5, $6, $8, "-", "-", "-", "-", "-" }' >>"$tsv"
    done
    echo "oneshot.sh: $input: $runs fresh processes of each driver" >&2
    # Round robin, so that whatever else the machine does at a moment falls
    # on every driver alike.
    for ((r = 1; r <= runs; r++)); do
        for driver in $drivers; do
            run fresh "$driver" "$conf" | awk -F '\t' -v OFS='\t' -v i="$input" -v d="$driver" -v r="$r" \
                '{ print i, d, "fresh", r, $5, $6, $8, $9, $10, $11, $12, $13 }' >>"$tsv"
        done
    done
done

# --- report ----------------------------------------------------------------
md=$results/oneshot.md
{
    echo "Machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p' | head -n 1);" \
        "$(cc --version | head -n 1) at -O2; $(date -u +%Y-%m-%d)." \
        "$runs fresh processes per input and driver, after one warm-up process of each" \
        "(so the file is in the page cache);" \
        "$([ "$cpu" = none ] && echo "not pinned" || echo "all on CPU $cpu");" \
        "bench/oneshot.sh took $(($(date +%s) - started)) s."
    awk -F '\t' -f bench/compare/oneshot_report.awk "$tsv"
} >"$md"
cat "$md"

# The tables in bench/README.md, between the markers, become this run's.
readme=bench/README.md
if grep -q '^<!-- oneshot.sh: begin' "$readme" && grep -q '^<!-- oneshot.sh: end' "$readme"; then
    tmp=$(mktemp)
    awk -v md="$md" '
        /^<!-- oneshot.sh: begin/ { print; print ""; while ((getline l < md) > 0) print l; skip = 1; next }
        /^<!-- oneshot.sh: end/ { print ""; skip = 0 }
        !skip
    ' "$readme" >"$tmp"
    cat "$tmp" >"$readme"
    rm -f "$tmp"
    echo "oneshot.sh: tables written to $md and $readme" >&2
fi
