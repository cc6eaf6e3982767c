#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Side-by-side comparison: this library against other INI parsers from
# Debian's packages and a floor program, on the same generated files, in one
# run. Prints a table of MB/s, the ratio of each to ours, and peak memory,
# with the counts each driver saw; writes bench/results/compare.{tsv,md}.
#
#   apt-get install -y libbenchmark-dev libinih-dev libiniparser-dev \
#       libsimpleini-dev libglib2.0-dev python3 time gnuplot-nox
#   bench/compare.sh            # everything (about 10 minutes)
#   bench/compare.sh --quick    # without the 200 MB and 100 MB inputs
#
# Environment: BENCH_BUILD (default build-bench), BENCH_DATA (where the
# inputs go, default $BENCH_BUILD/inputs), BENCH_TIMEOUT (seconds per driver
# run, default 120), BENCH_MIN_SECONDS (timed repeats per driver, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
[ "${1:-}" = "--quick" ] && quick=1

build=${BENCH_BUILD:-build-bench}
data=${BENCH_DATA:-$build/inputs}
timeout_s=${BENCH_TIMEOUT:-120}
export BENCH_MIN_SECONDS=${BENCH_MIN_SECONDS:-1}
results=bench/results
drivers_dir=$build/compare
mkdir -p "$results" "$drivers_dir"

if [ ! -x /usr/bin/time ]; then
    echo "compare.sh: /usr/bin/time is missing (apt-get install time)" >&2
    exit 1
fi

# --- build: this library's driver and the input generator ---------------
# shellcheck source=build_library.sh
. bench/build_library.sh
bench_build_library "$build"
# The reference build of this parser (character loops only), when the tests
# that define it are configured.
declare -A built
if cmake --build "$build" -j"$(nproc)" --target bench_driver_reference \
    >/dev/null 2>&1; then
    built[reference]=1
fi

# --- build: the peers' drivers, each only if its package is there ----------
src=bench/compare
cflags="-O2 -DNDEBUG -w"
try_build() { # name command...
    local name=$1
    shift
    if "$@" 2>"$drivers_dir/$name.build.log"; then
        built[$name]=1
    else
        echo "compare.sh: not built: $name (see $drivers_dir/$name.build.log)" >&2
    fi
}
try_build floor cc $cflags -o "$drivers_dir/floor" $src/floor.c
try_build copy_floor cc $cflags -o "$drivers_dir/copy_floor" $src/copy_floor.c
if pkg-config --exists inih; then
    try_build inih cc $cflags -o "$drivers_dir/inih" $src/inih.c \
        $(pkg-config --cflags --libs inih)
fi
if pkg-config --exists INIReader; then
    try_build inireader c++ $cflags -o "$drivers_dir/inireader" \
        $src/inireader.cpp $(pkg-config --cflags --libs INIReader inih)
fi
if [ -f /usr/include/iniparser/iniparser.h ]; then
    try_build iniparser cc $cflags -o "$drivers_dir/iniparser" \
        $src/iniparser.c -liniparser
fi
if [ -f /usr/include/SimpleIni.h ]; then
    try_build simpleini c++ $cflags -DSI_NO_CONVERSION \
        -o "$drivers_dir/simpleini" $src/simpleini.cpp -lsimpleini
fi
if pkg-config --exists glib-2.0; then
    try_build gkeyfile cc $cflags -o "$drivers_dir/gkeyfile" $src/gkeyfile.c \
        $(pkg-config --cflags --libs glib-2.0)
fi
if command -v python3 >/dev/null; then
    built[configparser]=1
fi

# --- inputs ----------------------------------------------------------------
stamp=$data/.stamp-$quick-2
if [ ! -f "$stamp" ] || [ "$build/bench/bench_gen" -nt "$stamp" ]; then
    rm -rf "$data"
    if [ $quick = 1 ]; then
        "$build/bench/bench_gen" --quick "$data"
    else
        "$build/bench/bench_gen" "$data"
    fi
    : >"$data/empty.conf"
    touch "$stamp"
fi

inputs="empty typical large long_line_1MB long_line_10MB long_line_100MB many_small continued continued_cp932"
files_of() {
    case $1 in
    many_small) ls "$data"/many_small/*.conf ;;
    continued*) echo "$data/continued.conf" ;;
    empty) echo "$data/empty.conf" ;;
    *) echo "$data/$1.conf" ;;
    esac
}

# The peak-memory bound for this library on an input: the file's size plus
# 1.25 times its longest logical line (physical lines joined where one ends
# in a backslash) plus 2 MB, taking the largest over the input's files.
bound_kb() {
    # shellcheck disable=SC2046
    LC_ALL=C awk '
        function finish(  b) {
            if (cur > longest) longest = cur
            b = size + 1.25 * longest
            if (b > worst) worst = b
            size = 0; cur = 0; longest = 0
        }
        FNR == 1 && NR > 1 { finish() }
        { n = length($0) + 1; size += n; cur += n
          if ($0 !~ /\\[ \t]*$/) { if (cur > longest) longest = cur; cur = 0 } }
        END { finish(); printf "%d\n", (worst + 2 * 1024 * 1024) / 1024 }
    ' $(files_of "$1")
}

run_driver() { # driver input -> one TSV line (without input and driver)
    local driver=$1 input=$2 out err mem cmd=()
    case $driver in
    params) cmd=("$build/bench/bench_driver_params") ;;
    reference) cmd=("$build/bench/bench_driver_reference") ;;
    configparser) cmd=(python3 "$src/configparser_driver.py") ;;
    *) cmd=("$drivers_dir/$driver") ;;
    esac
    out=$(mktemp) err=$(mktemp) mem=$(mktemp)
    local cp=""
    [ "$input" = continued_cp932 ] && cp=932
    # shellcheck disable=SC2046
    if BENCH_CODEPAGE=$cp timeout "$timeout_s" /usr/bin/time -f %M -o "$mem" \
        "${cmd[@]}" $(files_of "$input") >"$out" 2>"$err"; then
        local line
        line=$(tail -n 1 "$out" | LC_ALL=C tr -c '[:print:]\t\n' '?')
        printf '%s\t%s\n' "$line" "$(tail -n 1 "$mem")"
    else
        local rc=$?
        local why="exit $rc"
        [ $rc = 124 ] && why="timeout after ${timeout_s}s"
        printf -- '-\t-\t-\t-\t-\t-\t-\terror: %s\t-\n' "$why"
    fi
    rm -f "$out" "$err" "$mem"
}

peers="floor copy_floor params reference inih inireader iniparser simpleini gkeyfile configparser"
tsv=$results/compare.tsv
printf 'input\tdriver\tfiles\tsections\tpairs\tname_bytes\tvalue_bytes\tbytes\tseconds\truns\tstatus\tpeak_kb\n' >"$tsv"
for input in $inputs; do
    if [ -z "$(files_of "$input" 2>/dev/null | head -n 1)" ] ||
        [ ! -e "$(files_of "$input" | head -n 1)" ]; then
        continue
    fi
    nfiles=$(files_of "$input" | wc -l)
    for driver in $peers; do
        [ "$driver" = params ] || [ -n "${built[$driver]:-}" ] || continue
        # No peer has a code page switch: only ours (and the floors) there.
        if [ "$input" = continued_cp932 ] && [ "$driver" != params ] &&
            [ "$driver" != reference ] && [ "$driver" != floor ] &&
            [ "$driver" != copy_floor ]; then
            continue
        fi
        echo "compare.sh: $input: $driver" >&2
        printf '%s\t%s\t%s\t%s\n' "$input" "$driver" "$nfiles" \
            "$(run_driver "$driver" "$input")" >>"$tsv"
    done
    printf '%s\tbound\t%s\t-\t-\t-\t-\t-\t-\t-\t-\t%s\n' "$input" "$nfiles" \
        "$(bound_kb "$input")" >>"$tsv"
done

# --- report ----------------------------------------------------------------
{
    echo "Machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p' | head -n 1);" \
        "$(cc --version | head -n 1); $(date -u +%Y-%m-%d)"
    echo
    awk -F '\t' -f bench/compare/report.awk "$tsv"
} | tee "$results/compare.md"
