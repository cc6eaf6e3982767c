#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# What locations cost params_parse(): runs bench_parse's params_parse()
# cases (from the caller's buffer and from the file, each without and with
# locations) and pm_process beside them, ROUNDS processes in turn on one
# CPU, each with its repetitions of all the cases in random order (Google
# Benchmark's random interleaving, so that a burst of other work on the
# machine touches every case alike), and prints per input the speed with
# locations as a share of the speed without (time without / time with),
# for the buffer and for the file, each from the medians over the
# processes of each process's median.
#
#   bench/locations.sh [BENCH_PARSE [FILTER]]
#
#   BENCH_PARSE          the bench_parse binary (build-bench/bench/bench_parse;
#                        bench/README.md says how to build it)
#   FILTER               a regex of the inputs (every one but the 100 and
#                        200 MB ones)
#   LOCATIONS_ROUNDS=N   processes (5)
#   LOCATIONS_REPS=N     repetitions of each case in a process (10)
#   LOCATIONS_MIN_TIME=S --benchmark_min_time of each repetition (0.05)
#   LOCATIONS_CPU=N      the CPU they run on (the last; "none": any)
#   LOCATIONS_LIMIT=X    the smallest share that passes on `typical` (0.85)
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${1:-build-bench/bench/bench_parse}
filter=${2:-'^(typical|long_line_1MB|long_line_10MB|many_small|continued_single_byte|continued_cp932|nested)'}
rounds=${LOCATIONS_ROUNDS:-5}
reps=${LOCATIONS_REPS:-10}
min_time=${LOCATIONS_MIN_TIME:-0.05}
cpu=${LOCATIONS_CPU:-$(($(nproc) - 1))}
limit=${LOCATIONS_LIMIT:-0.85}
[ -x "$bin" ] || { echo "locations.sh: no $bin (see bench/README.md)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "locations.sh: needs python3" >&2; exit 2; }

pin=()
[ "$cpu" != none ] && pin=(taskset -c "$cpu")
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
for ((r = 0; r < rounds; r++)); do
    "${pin[@]}" "$bin" \
        --benchmark_filter="($filter)/(ours|parse_buffer|parse_buffer_locations|parse_file|parse_file_locations)/" \
        --benchmark_repetitions="$reps" --benchmark_min_time="$min_time" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=false --benchmark_format=json \
        --benchmark_out="$runs/$r.json" --benchmark_out_format=json \
        >"$runs/$r.log" 2>&1 || { cat "$runs/$r.log"; exit 1; }
done

python3 - "$runs" "$rounds" "$reps" "$cpu" "$limit" <<'EOF'
import glob, json, statistics as st, sys
runs, rounds, reps, cpu, limit = sys.argv[1:]
limit = float(limit)
per = {}  # (input, call) -> [round medians]
order = []
for path in sorted(glob.glob(runs + "/*.json")):
    times = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            sys.exit("locations.sh: %s: %s" % (b["run_name"], b.get("error_message")))
        case, call = b["run_name"].replace("/real_time", "").split("/")
        if case not in order:
            order.append(case)
        ms = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        times.setdefault((case, call), []).append(ms)
    for key, v in times.items():
        per.setdefault(key, []).append(st.median(v))
known = ["typical", "large", "long_line_1MB", "long_line_10MB", "long_line_100MB",
         "many_small", "continued_single_byte", "continued_cp932", "nested"]
order.sort(key=lambda c: (known.index(c) if c in known else len(known), c))
print(f"{rounds} processes, {reps} repetitions each, CPU {cpu}; ms per parse"
      " (median over the processes); share = time without / time with")
print()
print("| input | pm_process | buffer | buffer, locations | share | file | file, locations | share |")
print("|---|---|---|---|---|---|---|---|")
verdict = None
for case in order:
    m = {call: st.median(v) for (c, call), v in per.items() if c == case}
    b = m["parse_buffer"] / m["parse_buffer_locations"]
    f = m["parse_file"] / m["parse_file_locations"]
    print(f"| {case} | {m['ours']:.4f} | {m['parse_buffer']:.4f} | "
          f"{m['parse_buffer_locations']:.4f} | {b:.2f} | {m['parse_file']:.4f} | "
          f"{m['parse_file_locations']:.4f} | {f:.2f} |")
    if case == "typical":
        verdict = b >= limit
print()
if verdict is None:
    print("(typical was not run: no verdict)")
elif verdict:
    print(f"PASSED: on typical, locations keep at least {limit:.2f} of the speed")
else:
    print(f"FAILED: on typical, locations keep less than {limit:.2f} of the speed")
    sys.exit(1)
EOF
