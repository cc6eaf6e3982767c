#!/usr/bin/env bash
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

echo "--- clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
    cmake -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DPARAMS_BUILD_TESTS=ON >/dev/null
fi
# The library asks for C++17; say so explicitly, since the compile database
# may omit the flag when the compiler that configured it defaults to it.
tidy=(clang-tidy -p "$build" --quiet --extra-arg=-std=c++17)
{
    git ls-files -z 'src/*.cpp' | xargs -0 -n1 -P"$jobs" "${tidy[@]}"
    "${tidy[@]}" --line-filter='[{"name":"src/params/params.hpp"}]' \
        tests/cpp_wrapper_test.cpp
} 2>&1 | { grep -v 'warnings\? generated\.$' || true; }
echo "lint: clean"
