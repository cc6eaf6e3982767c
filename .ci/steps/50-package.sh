#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the package into a temporary prefix, then builds and runs the
# consumer programs (tests/package/consumer: one in C, one in C++) against
# it, as a user would: through find_package(params CONFIG), through
# pkg-config with nothing but its flags, and through add_subdirectory() of
# the source tree (which must leave the consumer's build type alone).
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
consumer=tests/package/consumer
sample="$PWD/$consumer/sample.conf"

# The package preset: Release, with the tool and the install rules, no tests.
cmake --preset package
cmake --build --preset package
cmake --install build/package --prefix "$prefix"

# shellcheck source=../consumers.sh
. .ci/consumers.sh

echo "--- find_package(params CONFIG) from $prefix"
cmake -S "$consumer" -B "$work/find_package" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
cmake --build "$work/find_package" -j"$(nproc)"
grep -q "^params_DIR:PATH=$prefix/" "$work/find_package/CMakeCache.txt"
run_both "$work/find_package"

echo "--- pkg-config"
pc=$(find "$prefix" -name params.pc)
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
test "$(pkg-config --variable=prefix params)" = "$prefix"
echo "flags: $(pkg-config --cflags --libs params)"
build_with_pkg_config "$work/pkg-config"
run_both "$work/pkg-config"

echo "--- add_subdirectory()"
# The consumer chooses no build type (not even from the environment), and
# params must not choose one for it.
env -u CMAKE_BUILD_TYPE cmake -S "$consumer" -B "$work/add_subdirectory" \
    -DPARAMS_SOURCE_DIR="$PWD"
grep -qx 'CMAKE_BUILD_TYPE:STRING=' "$work/add_subdirectory/CMakeCache.txt"
cmake --build "$work/add_subdirectory" -j"$(nproc)"
run_both "$work/add_subdirectory"

echo "--- the installed command, params-dump as its link, the man pages and completion"
"$prefix/bin/params" get "$sample" global name | grep -qx "consumer test"
test -L "$prefix/bin/params-dump"
"$prefix/bin/params-dump" "$sample" >/dev/null
test -f "$prefix/share/man/man1/params.1"
test -f "$prefix/share/man/man1/params-dump.1"
for f in bash-completion/completions/params bash-completion/completions/params-dump \
    zsh/vendor-completions/_params fish/vendor_completions.d/params.fish \
    fish/vendor_completions.d/params-dump.fish; do
    test -f "$prefix/share/$f"
done
# The installed script, on the installed command: the subcommands.
bash -c '. "$1/share/bash-completion/completions/params"
    COMP_WORDS=("$1/bin/params" li); COMP_CWORD=1; _params_complete
    [[ "${COMPREPLY[*]}" == "list lint" ]]' _ "$prefix"
