#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Checks that parse time grows linearly with the input: every family of
# inputs in bench/scaling.cpp (long runs of one shape each: sections,
# headers followed by NUL or junk, continued values, names and headers,
# comments, carriage returns, NUL bytes, blanks, backslashes, and lead bytes
# in code pages 932 and 936) is parsed at n, 2n, 4n and 8n bytes, and the
# families of continued values and the one long line at 16n too (their line
# buffer grows with the value), and the check fails when the median of a
# family's doubling ratios passes the limit: a linear parse doubles its time
# (about 2), a quadratic one quadruples it (about 4). Each family is timed
# through pm_process and through params_parse() with locations on (the
# `locations` rows), whose line counting must stay linear too. Then params::document's load and a
# get of every value (the `document` rows) is held to its own, tighter limit
# on a few families: the benchmarks' typical file, and one name set in each
# of many blocks of one section, up to 16n.
#
#   bench/scaling.sh                  every family, both calls (about 110 s
#                                     on a busy machine, after the build)
#   bench/scaling.sh cont-value ...   only the families named
#
#   SCALING_BUILD=DIR    build directory (build/scale), configured through
#                        the package preset; only the library is built
#   SCALING_BYTES=N      n, the smallest size (1048576)
#   SCALING_RUNS=N       timed parses of each size (5); the median counts
#   SCALING_DOUBLINGS=N  doublings of every family and call (default: 3,
#                        and 4 for the continued values, the long line and
#                        the document call)
#   SCALING_LIMIT=X      the largest median ratio that passes (3)
#   SCALING_TIMEOUT=S    a family that takes longer fails (30)
#   SCALING_CALLS="..."  the calls timed ("pm_process locations"; also
#                        document)
#   SCALING_DOCUMENT_FAMILIES="..."  the families the document call is
#                        timed on when no family is named ("typical
#                        sections-params"; empty: none)
#   SCALING_DOCUMENT_LIMIT=X  their limit (2.3)
#
# A failing family is written out at n bytes for params-dump
# (build/scale/scaling-FAMILY.conf); the table shows its code page.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SCALING_BUILD:-build/scale}
bytes=${SCALING_BYTES:-1048576}
runs=${SCALING_RUNS:-5}
doublings=${SCALING_DOUBLINGS:-0} # 0: each family's own
limit=${SCALING_LIMIT:-3}
cap=${SCALING_TIMEOUT:-30}
read -r -a calls <<<"${SCALING_CALLS:-pm_process locations}"
read -r -a document_families <<< \
    "${SCALING_DOCUMENT_FAMILIES-typical sections-params}"
document_limit=${SCALING_DOCUMENT_LIMIT:-2.3}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --preset package -B "$build" > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target params_params > "$log" 2>&1 ||
    { cat "$log"; exit 1; }
lib=$(find "$build/src" -maxdepth 1 -name 'libparams.*' \( -name '*.a' -o -name '*.so' \) | head -n 1)
driver=$build/scaling
"${CXX:-c++}" -std=c++17 -O2 -Wall -Wextra -Wpedantic -Werror -Iinclude \
    -Ibench -Itests bench/scaling.cpp bench/inputs.cpp "$lib" -Wl,-rpath,"$PWD/$build/src" -o "$driver"

if [ $# -gt 0 ]; then
    families=("$@")
    document_families=()
else
    mapfile -t families < <("$driver" --list | cut -d' ' -f1)
fi

start=$(date +%s)
"$driver" --header "$doublings"
failed=()
failed_calls=()
# check FAMILY CALL LIMIT: one row; a failure is noted.
check() {
    local status=0
    timeout "$cap" "$driver" "$1" "$bytes" "$runs" "$3" "$2" "$doublings" ||
        status=$?
    case $status in
    0) return ;;
    124) printf '%-34s %-10s took over %s s: SUPER-LINEAR\n' "$1" "$2" "$cap" ;;
    esac
    failed_calls+=("$1 ($2)")
    case " ${failed[*]} " in
    *" $1 "*) ;;
    *) failed+=("$1") ;;
    esac
}
for family in "${families[@]}"; do
    for call in "${calls[@]}"; do
        check "$family" "$call" "$limit"
    done
done
for family in "${document_families[@]}"; do
    check "$family" document "$document_limit"
done
echo "n = $bytes bytes, median of $runs runs per size, limit $limit" \
    "(document: $document_limit);" \
    "$(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
    for family in "${failed[@]}"; do
        "$driver" --write "$family" "$bytes" "$build/scaling-$family.conf" &&
            echo "input: $build/scaling-$family.conf" \
                "($(grep "^$family " <("$driver" --list) | cut -d' ' -f2 |
                    sed 's/^0$/single-byte/; s/^[1-9].*/--codepage=&/'))"
    done
    joined=$(printf '%s, ' "${failed_calls[@]}")
    echo "FAILED: time grows faster than the input in: ${joined%, }"
    exit 1
fi
echo "PASSED: every family parses in time linear in its size, through" \
    "${calls[*]}${document_families[*]:+; the document on ${document_families[*]}}"
