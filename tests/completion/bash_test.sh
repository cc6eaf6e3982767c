#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bash_test.sh PARAMS PARAMS_DUMP SCRIPT_DIR EXAMPLES: sources the bash
# completion script that `params completion bash` printed, then calls its
# function as bash does on TAB (COMP_WORDS, COMP_CWORD) and compares
# COMPREPLY, joined by "|", with what each case expects, both sorted as
# bash shows them (file names come in the directory's order).
set -u
params=$1 dump=$2 scripts=$3 examples=$4
# shellcheck source=/dev/null
. "$scripts/params.bash"
failures=0

sorted() {
    (($# == 0)) || printf '%s\n' "$@" | LC_ALL=C sort | paste -sd'|'
}

# complete EXPECTED WORD... : the words as bash splits them (the program
# first, the word being completed last).
complete() {
    local expected=$1 got
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _params_complete
    got=$(sorted "${COMPREPLY[@]}")
    expected=$(IFS='|'; read -ra e <<<"$expected"; sorted "${e[@]}")
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: %s\n  got:      %s\n  expected: %s\n' "${*:2}" "$got" \
            "$expected" >&2
        failures=$((failures + 1))
    fi
}

conf=$examples/server.conf

# Subcommands: every one that `params --help` lists, and only those.
listed=$("$params" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }' | paste -sd'|')
[[ -n $listed ]] || { echo "FAIL: no subcommands in params --help" >&2; exit 1; }
complete "$listed" "$params" ""
complete "list|lint" "$params" "li"
complete "infer" "$params" schema ""

# Options and their values, "--name=value" split at "=" as bash splits it.
complete "--show-origin" "$params" get --sh
complete "text|json" "$params" get --format ""
complete "text|json" "$params" get --format = ""
complete "json" "$params" get --format = j
complete "sarif" "$params" lint --format = s
complete "auto|always|never" "$params" set --color ""
complete "duplicate-section|duplicate-name" "$params" lint --enable dup
complete "ini|json|events" "$dump" --format ""
complete "--format" "$dump" --for

# Sections and names from the file on the command line, its include's
# too, quoted for bash unless the word opened a quote.
complete "global|scratch|backup\\ service|homes|public|projects|printers" \
    "$params" get "$conf" ""
complete "backup\\ service" "$params" get "$conf" back
complete "backup service" "$params" get "$conf" '"back'
complete "max\\ log\\ size|max\\ connections" "$params" get "$conf" global max
complete "hide\\ files" "$params" unset --dry-run "$conf" "backup service" hi
complete "path" "$params" explain "$conf" homes pa
complete "" "$params" get /nonexistent/params.conf ""
complete "" "$params" set "$conf" global "log level" ""

# File names where a file goes, as bash completes them.
cd "$examples" || exit 1
complete "server.conf|server.schema.json" "$params" get server.
complete "server.conf|server.schema.json" "$params" lint --schema server.
complete "server-extra.conf" "$dump" server-e

if [[ $failures != 0 ]]; then
    echo "$failures completion cases failed" >&2
    exit 1
fi
echo "bash completion: ok"
