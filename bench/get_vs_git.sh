#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# What `params get` costs a user, as whole processes: on bench_gen's 1 MB
# typical file, `params get FILE SECTION NAME` for the file's last
# parameter (so that the whole file is read, as it is for any name: the
# last match counts) against a parse-only `params dump -q FILE` of the same
# file and against `git config -f FILE2 SECTION.NAME` on the same file
# made git-valid: the same sections, comments, values and continuations,
# each name with its blanks (and anything else git refuses) turned into
# '-', so the count of sections and parameters and the lengths stay.
# The three take turns, GET_PAIRS rounds of one process each, the order
# rotated from round to round, after one untimed run of each; each time is
# the whole process, from a monotonic clock in python3 around the spawn.
# It reports min / median / max of each and the medians of the per-round
# ratios get / parse-only (target <= 1.2) and get / git (target <= 1.0).
# A manual benchmark: CI does not run it (it needs git).
#
#   apt-get install -y git python3
#   bench/get_vs_git.sh          # about 10 s after the build
#
# Environment: BENCH_BUILD (default build-bench, shared with compare.sh and
# oneshot.sh; the params command is built there too), BENCH_DATA (default
# $BENCH_BUILD/get-inputs), GET_PAIRS (rounds, default 15), GET_CPU (the
# CPU every process is pinned to, default the last one; "none" leaves
# them to the scheduler).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD:-build-bench}
data=${BENCH_DATA:-$build/get-inputs}
pairs=${GET_PAIRS:-15}
cpu=${GET_CPU:-$(($(nproc) - 1))}
for tool in git python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "get_vs_git.sh: $tool is missing (apt-get install $tool)" >&2
        exit 1
    fi
done

# --- build: compare.sh's library build, and the command -------------------
# shellcheck source=build_library.sh
. bench/build_library.sh
bench_build_library "$build"
cmake --build "$build" -j"$(nproc)" --target params >/dev/null
params=$build/tools/params/params

# --- inputs ---------------------------------------------------------------
mkdir -p "$data"
conf=$data/typical.conf
gitconf=$data/typical.gitconfig
if [ ! -f "$conf" ] || [ "$build/bench/bench_gen" -nt "$conf" ]; then
    "$build/bench/bench_gen" "$data" typical
fi
# A line after one that ends in a backslash is the value's continuation and
# stays as it is; so do comments, blank lines and headers (the generator's
# section names are letters, digits and '-' already).
LC_ALL=C awk '
    cont { print; cont = /\\[ \t]*$/; next }
    /^[ \t]*([#;]|$)/ || /^[ \t]*\[/ { print; next }
    (eq = index($0, "=")) > 0 {
        name = substr($0, 1, eq - 1)
        lead = name; sub(/[^ \t].*/, "", lead)
        sub(/^[ \t]+/, "", name); sub(/[ \t]+$/, "", name)
        gsub(/[^A-Za-z0-9-]/, "-", name)
        if (name !~ /^[A-Za-z]/) name = "k" name
        print lead name " " substr($0, eq)
        cont = /\\[ \t]*$/
        next
    }
    { print }
' "$conf" >"$gitconf"

# The last parameter of the file, under both spellings of its name.
IFS=$'\t' read -r section name < <(LC_ALL=C awk '
    cont { cont = /\\[ \t]*$/; next }
    /^[ \t]*\[/ { s = $0; gsub(/^[ \t]*\[|\][ \t]*$/, "", s); next }
    /^[ \t]*([#;]|$)/ { next }
    (eq = index($0, "=")) > 0 {
        n = substr($0, 1, eq - 1); sub(/^[ \t]+/, "", n); sub(/[ \t]+$/, "", n)
        last = s "\t" n; cont = /\\[ \t]*$/
    }
    END { print last }
' "$conf")
gitname=$(printf '%s' "$name" | LC_ALL=C sed 's/[^A-Za-z0-9-]/-/g; s/^[^A-Za-z]/k&/')

# The two files must say the same: the same values in the same order, and
# the same value for the one timed.
ours=$("$params" list "$conf" | cut -f3 | cksum)
theirs=$(git config -f "$gitconf" --list | sed 's/^[^=]*=//' | cksum)
count=$("$params" list "$conf" | wc -l)
value=$("$params" get "$conf" "$section" "$name")
git_value=$(git config -f "$gitconf" "$section.$gitname")
echo "get_vs_git.sh: $conf and $gitconf: $count parameters," \
    "$(wc -c <"$conf") and $(wc -c <"$gitconf") bytes;" \
    "timed: [$section] $name and $section.$gitname" >&2
if [ "$ours" != "$theirs" ] || [ "$value" != "$git_value" ]; then
    echo "get_vs_git.sh: the two files do not hold the same values" >&2
    exit 1
fi

# --- timing ---------------------------------------------------------------
python3 - "$pairs" "$cpu" "$params" "$conf" "$section" "$name" \
    "$gitconf" "$section.$gitname" <<'EOF'
import os, statistics, subprocess, sys, time

pairs, cpu, params, conf, section, name, gitconf, key = sys.argv[1:]
pairs = int(pairs)
cases = ["get", "parse-only", "git"]
argvs = {
    "get": [params, "get", conf, section, name],
    "parse-only": [params, "dump", "-q", conf],
    "git": ["git", "config", "-f", gitconf, key],
}
if cpu != "none":
    os.sched_setaffinity(0, {int(cpu)})  # the children inherit it

def run(case):
    start = time.perf_counter()
    subprocess.run(argvs[case], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

for case in cases:  # the files and binaries into the page cache
    run(case)
times = {case: [] for case in cases}
for r in range(pairs):
    for case in cases[r % 3:] + cases[:r % 3]:
        times[case].append(run(case))

def ratios(a, b):
    return statistics.median(x / y for x, y in zip(times[a], times[b]))

print(f"{pairs} rounds, {'CPU ' + cpu if cpu != 'none' else 'not pinned'}; ms:")
print("| process | min | median | max |")
print("|---|---|---|---|")
for case in cases:
    t = [x * 1e3 for x in times[case]]
    print(f"| {case} | {min(t):.2f} | {statistics.median(t):.2f} | {max(t):.2f} |")
verdict = lambda x, limit: "met" if x <= limit else "missed"
g_p, g_g = ratios("get", "parse-only"), ratios("get", "git")
print(f"median get / parse-only: {g_p:.3f} (target <= 1.2: {verdict(g_p, 1.2)})")
print(f"median get / git:        {g_g:.3f} (target <= 1.0: {verdict(g_g, 1.0)})")
EOF
