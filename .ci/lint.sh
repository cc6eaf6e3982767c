#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Style and static checks, from the repository root:
#   - clang-format (.clang-format) over every tracked C and C++ file: any
#     change it would make fails the check;
#   - clang-tidy (.clang-tidy) over the library's sources in src/, and over
#     the C++ wrapper header through the test that instantiates it, with the
#     compile database of a build configured here (PARAMS_LINT_BUILD,
#     default build-lint) unless it already has one.
# To fix formatting: git ls-files '*.c' '*.cpp' '*.h' '*.hpp' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PARAMS_LINT_BUILD:-build-lint}
jobs=$(nproc)

echo "--- clang-format"
git ls-files -z '*.c' '*.cpp' '*.h' '*.hpp' |
    xargs -0 clang-format --dry-run -Werror

echo "--- licence lines"
# Every source file says which licence it is under, in its first lines.
missing=$(git ls-files -z '*.c' '*.cpp' '*.h' '*.hpp' '*.cmake' \
    '*CMakeLists.txt' '*.sh' '*.py' '*.awk' '*.in' '*.1' '*.ts' '*.mjs' \
    '*.lua' .ci/run |
    xargs -0 grep -L -m1 'SPDX-License-Identifier: MIT' || true)
if [ -n "$missing" ]; then
    printf 'no SPDX-License-Identifier line in:\n%s\n' "$missing"
    exit 1
fi

echo "--- clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
    cmake -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DPARAMS_BUILD_TESTS=ON >/dev/null
fi
# The library asks for C++17; say so explicitly, since the compile database
# may omit the flag when the compiler that configured it defaults to it.
tidy=(clang-tidy -p "$build" --quiet --extra-arg=-std=c++17)
# The two passes take about as long as each other, so they run at the same
# time, each into a log of its own; both are reported before the verdict.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The Windows unit is compiled (warnings as errors) by the MinGW build
# alone: this machine has no <windows.h> for clang-tidy to read.
git ls-files -z 'src/*.cpp' ':!src/host/platform_windows.cpp' |
    xargs -0 -n1 -P"$jobs" "${tidy[@]}" \
    > "$logs/src" 2>&1 &
src_pid=$!
"${tidy[@]}" --line-filter='[{"name":"src/params/params.hpp"}]' \
    tests/cpp_wrapper_test.cpp > "$logs/wrapper" 2>&1 &
wrapper_pid=$!
failed=()
wait "$src_pid" || failed+=("src/*.cpp")
wait "$wrapper_pid" || failed+=("src/params/params.hpp (through tests/cpp_wrapper_test.cpp)")
for pass in src wrapper; do
    grep -v 'warnings\? generated\.$' "$logs/$pass" || true
done
if [ ${#failed[@]} -ne 0 ]; then
    printf 'clang-tidy failed on %s\n' "${failed[@]}"
    exit 1
fi
echo "lint: clean"
