#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hostile inputs too big for the unit tests: each case is generated at two
# sizes or more, parsed once by a small driver under /usr/bin/time -v, and
# checked for its expected result. The table shows wall time, peak RSS, and
# the time per input byte: that figure stays flat across a case's sizes when
# time grows linearly with the input, and grows with the size when it does
# not.
#
#   bench/stress.sh                 every case (a few minutes; ~1 GB of disk)
#   bench/stress.sh value cont      only the cases named
#   STRESS_INT_MAX=1 bench/stress.sh intmax
#                                   a 2 GiB line that meets the int-size
#                                   guard on the buffer (needs ~5 GB of RAM
#                                   and 2 GB of disk)
#   STRESS_CAP=N                    give up on a parse after N s (600)
#
# Needs cmake, a C++ compiler and /usr/bin/time (Debian package "time").
# Not part of CI: it is slow and its figures are for reading, not asserting.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-stress}
cap=${STRESS_CAP:-600}
work=$(mktemp -d "${TMPDIR:-/tmp}/params-stress.XXXXXX")
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "stress.sh needs /usr/bin/time (package time)" >&2; exit 2; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARAMS_BUILD_TESTS=OFF \
    -DPARAMS_BUILD_TOOLS=OFF -DPARAMS_INSTALL=OFF > "$work/cmake.log"
cmake --build "$build" --target params_params -j"$(nproc)" > "$work/build.log"

# The driver: parses one file and prints the result and what it received.
cat > "$work/driver.cpp" <<'EOF'
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "host/host.h"
#include "params/params.h"
#include <string>
static long sections, params, value_bytes, longest, messages;
static std::string first; /* the first log message, shortened */
static void Sink(void *, int, const char *, const char *, int, const char *t) {
    if (messages++ == 0)
        for (const char *c = t; *c != 0 && first.size() < 60; ++c)
            first += (*c == '\n' || *c == '\t') ? ' ' : *c;
}
static int S(char *) { ++sections; return 1; }
static int P(char *, char *v) {
    const long n = static_cast<long>(std::strlen(v));
    ++params; value_bytes += n; if (n > longest) longest = n;
    return 1;
}
int main(int argc, char **argv) {
    if (argc < 2) return 2;
    if (argc > 2 && !params_set_codepage(std::atoi(argv[2]))) return 2;
    params_set_log_sink(Sink, nullptr);
    const int r = pm_process(argv[1], S, P);
    std::printf("result=%d sections=%ld params=%ld value_bytes=%ld longest=%ld"
                " messages=%ld%s%s\n", r, sections, params, value_bytes, longest,
                messages, messages ? " first: " : "", first.c_str());
    return 0;
}
EOF
"${CXX:-c++}" -O2 -std=c++17 -Iinclude "$work/driver.cpp" "$build/src/libparams.a" \
    -o "$work/driver"

# --- generators: gen_<case> SIZE FILE; SIZE is the case's size unit -------
fill() { head -c "$1" /dev/zero | tr '\0' "$2"; }
gen_value()   { { printf 'x = '; fill "$1" v; printf '\n'; } > "$2"; }
gen_blanks()  { { printf 'x = a'; fill "$1" ' '; printf 'b\n'; fill "$1" ' '; printf '\ny = 1\n'; } > "$2"; }
gen_cont()    { { printf 'x = '; yes 'abc \' | head -n "$1"; printf 'end\n'; } > "$2"; }
# Each line holds a two-byte character, so the walk steps over lead bytes.
gen_cont932() { { printf 'x = '; yes "$(printf 'a\201\100b \\')" | head -n "$1"; printf 'end\n'; } > "$2"; }
gen_lines()   { awk -v n="$1" 'BEGIN { print "[s]"; for (i = 0; i < n; i++) printf "key%d = value %d\n", i, i }' > "$2"; }
gen_sections() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "[section %d]\n", i }' > "$2"; }
gen_nul()     { head -c "$1" /dev/zero > "$2"; }
gen_random()  { head -c "$1" /dev/urandom > "$2"; }
gen_intmax()  { gen_value "$1" "$2"; }

# case | sizes | code page | expected result | what it is
cases=(
    "value|52428800 104857600|0|1|one value of 50 and 100 MB"
    "blanks|26214400 52428800|0|1|a value holding 25 and 50 MB of blanks, then a line of as many"
    "cont|1000000 8000000|0|1|one value continued over 1,000,000 and 8,000,000 lines"
    "cont932|1000000 8000000|932|1|the same with code page 932 and a two-byte character on each line"
    "lines|1000000 4000000|0|1|1,000,000 and 4,000,000 parameter lines"
    "sections|1000000 4000000|0|1|1,000,000 and 4,000,000 section headers"
    "nul|52428800 104857600|0|1|50 and 100 MB of NUL bytes"
    "random|52428800 104857600|0|-|50 and 100 MB of random bytes"
)
if [ "${STRESS_INT_MAX:-0}" = 1 ]; then
    # 2^31 - 1024 bytes of value: the buffer would have to pass INT_MAX, so
    # the growth guard stops the parse with a re-allocation failure.
    cases+=("intmax|1073741824 2147482624|0|-|one value of 1 GiB and 2 GiB - 1 KiB (int-size guard)")
fi

wanted=" $* "
run_one() { # run_one CASE SIZE CODEPAGE -> "seconds rss_mb output"
    local file="$work/$1.in"
    "gen_$1" "$2" "$file"
    local bytes
    bytes=$(stat -c %s "$file")
    if ! timeout "$cap" /usr/bin/time -v "$work/driver" "$file" "$3" \
        > "$work/out" 2> "$work/time"; then
        echo "- - $bytes did-not-finish-in-${cap}s"
        rm -f "$file"
        return
    fi
    rm -f "$file"
    local wall rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
        for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time")
    rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time")
    echo "$wall $rss $bytes $(cat "$work/out")"
}

printf '%-9s %10s %9s %9s %8s  %s\n' case input_MB time_s peak_MB ns/byte result
status=0
for c in "${cases[@]}"; do
    IFS='|' read -r name sizes cp expect what <<< "$c"
    if [ "$wanted" != "  " ] && [[ "$wanted" != *" $name "* ]]; then
        continue
    fi
    echo "# $name: $what"
    for size in $sizes; do
        read -r wall rss bytes out <<< "$(run_one "$name" "$size" "$cp")"
        per=-
        if [ "$wall" != - ]; then
            per=$(awk -v t="$wall" -v b="$bytes" 'BEGIN { printf "%.2f", t * 1e9 / b }')
        fi
        printf '%-9s %10.1f %9s %9s %8s  %s\n' "$name" \
            "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$wall" "$rss" "$per" "$out"
        if [ "$expect" != - ] && [ "$wall" != - ] && [[ "$out" != result=$expect* ]]; then
            echo "  unexpected result (wanted $expect)"; status=1
        fi
    done
done
exit $status
