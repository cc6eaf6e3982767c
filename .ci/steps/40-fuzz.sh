#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang (the fuzz-only preset) and runs
# them all at once, each for a short, bounded time from the seed corpus; any
# crash, leak, timeout or broken invariant makes libFuzzer exit nonzero and
# fails the run. (fuzz/README.md has the long-run command.)
set -euo pipefail
seconds=${PARAMS_FUZZ_SECONDS:-20}
cmake --preset fuzz-only
cmake --build --preset fuzz-only
work=$(mktemp -d)
pids=()
# On an early exit, stop the targets still running before removing their
# corpora.
trap '[ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
names=(parse nested_alloc differential expand wrapper locations edit lsp)
for name in "${names[@]}"; do
    # A target without seeds of its own starts from the parse seeds.
    seeds=fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=fuzz/corpus/parse
    # Each target has a corpus and an artifact directory of its own, so that
    # a finding is reported with the target that made it.
    mkdir -p "$work/$name" "$work/$name.found"
    build/fuzz-only/fuzz/fuzz_"$name" -max_total_time="$seconds" \
        -max_len=8192 -timeout=10 -rss_limit_mb=2048 -dict=fuzz/params.dict \
        -print_final_stats=1 -artifact_prefix="$work/$name.found/" \
        "$work/$name" "$seeds" > "$work/$name.log" 2>&1 &
    pids+=("$!")
done
echo "--- ${names[*]}: ${seconds}s each, at the same time"
failed=()
for i in "${!names[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        echo "--- fuzz_$name"
        grep -E '^(stat::|Done|#[0-9]+ *DONE)' "$work/$name.log" || true
    else
        failed+=("$name")
    fi
done
pids=()
for name in "${failed[@]}"; do
    echo "--- fuzz_$name found a problem"
    cat "$work/$name.log"
    echo "fuzz_$name: the input that failed (base64):"
    for f in "$work/$name.found"/*; do
        [ -f "$f" ] && { echo "$f"; base64 "$f"; }
    done
done
[ ${#failed[@]} -eq 0 ]
