#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded
# time from the seed corpus; any crash, leak, timeout or broken invariant
# makes libFuzzer exit nonzero and fails the run. (fuzz/README.md has the
# long-run command.)
set -euo pipefail
seconds=${PARAMS_FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -B build-fuzz -DPARAMS_BUILD_FUZZERS=ON \
    -DPARAMS_BUILD_TESTS=OFF -DPARAMS_BUILD_TOOLS=OFF -DPARAMS_INSTALL=OFF \
    -DPARAMS_WERROR=ON
cmake --build build-fuzz -j"$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in parse nested_alloc differential; do
    # A target without seeds of its own starts from the parse seeds.
    seeds=fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=fuzz/corpus/parse
    mkdir -p "$work/$name"
    echo "--- fuzz_$name for ${seconds}s"
    if ! build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" \
        -max_len=8192 -timeout=10 -rss_limit_mb=2048 -dict=fuzz/params.dict \
        -print_final_stats=1 -artifact_prefix="$work/" \
        "$work/$name" "$seeds" > "$work/$name.log" 2>&1; then
        cat "$work/$name.log"
        echo "fuzz_$name found a problem; the input is above (base64):"
        for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
            [ -f "$f" ] && { echo "$f"; base64 "$f"; }
        done
        exit 1
    fi
    grep -E '^(stat::|Done|#[0-9]+ *DONE)' "$work/$name.log"
done
