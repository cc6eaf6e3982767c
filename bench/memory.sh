#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Peak memory of each subcommand of the params command on large inputs:
# the peak resident set (/usr/bin/time -f %M) over the input's size, for
# each input and subcommand, as a Markdown table. The target is 4x the
# input at most for every one. Each run's address space is limited to
# MEMORY_CAP times the input, so that a subcommand far past the target
# fails (shown as "> CAPx", with its status) instead of taking the
# machine's memory. The inputs are generated here, in a directory of their
# own, and removed afterwards:
#
#   typical     [section N] headers, each with ten "name = value" lines
#   headers     nothing but section headers (lint's worst case once)
#   duplicates  one section, the same name on every line (a finding each)
#
#   bench/memory.sh [PARAMS]
#
#   PARAMS          the params command (build/default/tools/params/params)
#   MEMORY_MB=N     the size of each input in MiB (100)
#   MEMORY_CAP=N    the address space of a run, in times the input (12)
#   MEMORY_DIR=DIR  where the inputs go (a new directory under /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."

params=${1:-build/default/tools/params/params}
mb=${MEMORY_MB:-100}
cap=${MEMORY_CAP:-12}
[ -x "$params" ] || { echo "memory.sh: no $params" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "memory.sh: needs GNU time" >&2; exit 2; }
command -v python3 >/dev/null || { echo "memory.sh: needs python3" >&2; exit 2; }

dir=${MEMORY_DIR:-$(mktemp -d)}
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT

# Writes input $1 of $mb MiB to $dir/$1.conf.
generate() {
    python3 - "$1" "$dir/$1.conf" "$((mb << 20))" <<'EOF'
import sys
kind, path, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(path, "w") as out:
    written, n = 0, 0
    if kind == "duplicates":
        out.write("[s]\n")
    while written < size:
        if kind == "typical":
            chunk = "[section %d]\n" % n + "".join(
                "name%d = a value of some length %d\n" % (i, n)
                for i in range(10))
        elif kind == "headers":
            chunk = "[header %d]\n" % n
        else:
            chunk = "name = value %d\n" % n
        out.write(chunk)
        written += len(chunk)
        n += 1
EOF
}

# One run's figure: its peak resident set over the input's size, or
# "> CAPx (status)" when it failed under the cap. Its output is thrown
# away; $1 is the input's size in bytes.
figure() {
    local bytes=$1 status=0
    shift
    (
        ulimit -v $((bytes * cap / 1024 + 65536))
        exec /usr/bin/time -o "$dir/peak" -f %M "$@"
    ) >/dev/null 2>&1 || status=$?
    if [ "$status" -gt 1 ]; then
        echo "> ${cap}x ($status)"
        return
    fi
    python3 -c "print(f'{$(tail -n 1 "$dir/peak") * 1024 / $bytes:.2f}x')"
}

subcommands=(
    "get|get|{f}|section 7|name3"
    "get --all|get|--all|{f}|s|name"
    "list|list|{f}"
    "list --format=json|list|--format=json|{f}"
    "lint|lint|--fail-on=never|{f}"
    "lint --format=sarif|lint|--format=sarif|--fail-on=never|{f}"
    "set --dry-run|set|--dry-run|{f}|s|x|1"
    "set - (stdin)|set|-|s|x|1|<{f}"
    "fmt --diff|fmt|--diff|{f}"
    "dump|dump|{f}"
    "dump --format=json|dump|--format=json|{f}"
)

echo "| subcommand | typical | headers | duplicates |"
echo "|---|---|---|---|"
for input in typical headers duplicates; do
    generate "$input"
done
for row in "${subcommands[@]}"; do
    IFS='|' read -r -a words <<<"$row"
    line="| \`${words[0]}\` |"
    for input in typical headers duplicates; do
        file="$dir/$input.conf"
        args=()
        stdin=/dev/null
        for w in "${words[@]:1}"; do
            case $w in
            "{f}") args+=("$file") ;;
            "<{f}") stdin=$file ;;
            *) args+=("$w") ;;
            esac
        done
        bytes=$(stat -c %s "$file")
        line+=" $(figure "$bytes" "$params" "${args[@]}" <"$stdin") |"
    done
    echo "$line"
done
