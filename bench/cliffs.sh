#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The inputs where a parser's cost per byte can fall off a cliff, held
# against typical input's, side by side: bench_parse's cases run ROUNDS
# processes in turn on one CPU, each with its repetitions of every case in
# random order (Google Benchmark's random interleaving), and each process
# gives one ratio per figure; the table shows min / median / max of those
# ratios over the processes, and the targets are checked on the medians.
#
#   cost of one 1 MiB line / typical's     (pm_process, warm)    <= 0.5
#   continued values / typical's           (single-byte, cp932)  <= 2
#   params_parse with locations: speed / without (buffer, file)  >= 0.90
#   the floor's time / pm_process's on typical                   >= 0.45
#
# (the floor copies the file into a fresh block and runs memchr through
# it for the newlines: what any parser of the whole file pays at least.)
#
#   bench/cliffs.sh [BENCH_PARSE]
#
#   BENCH_PARSE        the bench_parse binary (build/bench/bench/bench_parse;
#                      bench/README.md says how to build it)
#   CLIFFS_ROUNDS=N    processes (7)
#   CLIFFS_REPS=N      repetitions of each case in a process (8)
#   CLIFFS_MIN_TIME=S  --benchmark_min_time of each repetition (0.05)
#   CLIFFS_CPU=N       the CPU they run on (the last; "none": any)
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${1:-build/bench/bench/bench_parse}
rounds=${CLIFFS_ROUNDS:-7}
reps=${CLIFFS_REPS:-8}
min_time=${CLIFFS_MIN_TIME:-0.05}
cpu=${CLIFFS_CPU:-$(($(nproc) - 1))}
[ -x "$bin" ] || { echo "cliffs.sh: no $bin (see bench/README.md)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "cliffs.sh: needs python3" >&2; exit 2; }

pin=()
[ "$cpu" != none ] && pin=(taskset -c "$cpu")
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
filter='^(typical|long_line_1MB|continued_single_byte|continued_cp932)/(ours|floor|parse_buffer|parse_buffer_locations|parse_file|parse_file_locations)/'
for ((r = 0; r < rounds; r++)); do
    "${pin[@]}" "$bin" --benchmark_filter="$filter" \
        --benchmark_repetitions="$reps" --benchmark_min_time="$min_time" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=false --benchmark_format=json \
        --benchmark_out="$runs/$r.json" --benchmark_out_format=json \
        >"$runs/$r.log" 2>&1 || { cat "$runs/$r.log"; exit 1; }
done

python3 - "$runs" "$rounds" "$reps" "$cpu" <<'EOF'
import glob, json, statistics as st, sys
runs, rounds, reps, cpu = sys.argv[1:]
# (name, numerator case/call, denominator case/call, per byte?, target, at least?)
figures = [
    ("one 1 MiB line, cost per byte / typical's", ("long_line_1MB", "ours"), ("typical", "ours"), True, 0.5, False),
    ("continued values, cost per byte / typical's", ("continued_single_byte", "ours"), ("typical", "ours"), True, 2.0, False),
    ("continued values in cp932, cost per byte / typical's", ("continued_cp932", "ours"), ("typical", "ours"), True, 2.0, False),
    ("typical, locations: speed / without, from a buffer", ("typical", "parse_buffer"), ("typical", "parse_buffer_locations"), False, 0.90, True),
    ("typical, locations: speed / without, from a file", ("typical", "parse_file"), ("typical", "parse_file_locations"), False, 0.90, True),
    ("typical: floor's time / pm_process's", ("typical", "floor"), ("typical", "ours"), False, 0.45, True),
]
ratios = {f[0]: [] for f in figures}
ns_per_byte = {}
for path in sorted(glob.glob(runs + "/*.json")):
    times, per_byte = {}, {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            sys.exit("cliffs.sh: %s: %s" % (b["run_name"], b.get("error_message")))
        key = tuple(b["run_name"].replace("/real_time", "").split("/"))
        ms = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        times.setdefault(key, []).append(ms)
        per_byte.setdefault(key, []).append(1e9 / b["bytes_per_second"])
    m = {k: st.median(v) for k, v in times.items()}
    pb = {k: st.median(v) for k, v in per_byte.items()}
    for k, v in pb.items():
        ns_per_byte.setdefault(k, []).append(v)
    for name, num, den, bytewise, _, _ in figures:
        src = pb if bytewise else m
        ratios[name].append(src[num] / src[den])
print(f"{rounds} processes, {reps} repetitions of each case in each, CPU {cpu};"
      " each process gives one ratio per figure")
print()
print("| figure | min | median | max | target | |")
print("|---|---|---|---|---|---|")
failed = []
for name, _, _, _, target, at_least in figures:
    v = ratios[name]
    med = st.median(v)
    ok = med >= target if at_least else med <= target
    if not ok:
        failed.append(name)
    print(f"| {name} | {min(v):.2f} | {med:.2f} | {max(v):.2f} | "
          f"{'>=' if at_least else '<='} {target:.2f} | {'met' if ok else 'MISSED'} |")
print()
print("ns per byte, pm_process (median over the processes): " + ", ".join(
    f"{case} {st.median(ns_per_byte[(case, 'ours')]):.3f}"
    for case in ("typical", "long_line_1MB", "continued_single_byte", "continued_cp932")))
print()
print("MISSED: " + "; ".join(failed) if failed else "every target met")
EOF
