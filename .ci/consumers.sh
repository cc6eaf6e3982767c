# SPDX-License-Identifier: MIT
# Sourced by the package steps: the consumer programs of
# tests/package/consumer, built with nothing but pkg-config's flags and run
# on the sample. The caller sets `consumer` (that directory) and `sample`.

# run_both DIR: runs DIR's C and C++ consumers on the sample.
run_both() {
    "$1/consumer_c" "$sample"
    "$1/consumer_cpp" "$sample"
}

# build_with_pkg_config DIR [-static]: builds both consumers into DIR with
# `pkg-config --cflags --libs params` (and --static with -static).
build_with_pkg_config() {
    local dir=$1 link=() query=(--cflags --libs)
    if [ "${2:-}" = -static ]; then
        link=(-static)
        query+=(--static)
    fi
    mkdir -p "$dir"
    # shellcheck disable=SC2046 # pkg-config's flags are words
    gcc -std=c99 -Wall -Wextra -Wpedantic -Werror "${link[@]}" \
        "$consumer/consumer.c" $(pkg-config "${query[@]}" params) \
        -o "$dir/consumer_c"
    # shellcheck disable=SC2046
    g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror "${link[@]}" \
        "$consumer/consumer.cpp" $(pkg-config "${query[@]}" params) \
        -o "$dir/consumer_cpp"
}
