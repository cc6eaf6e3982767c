#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# .ci/docs_commands.sh FILE.md...: keeps the documented commands true. In
# each file, a fenced block right after one of these comment lines is
#   <!-- docs: run -->         run, as written, by bash -euo pipefail; the
#                              file's blocks run in order in one shell
#   <!-- docs: file PATH -->   written to PATH first, for the blocks to use
#   <!-- docs: in STEP -->     each of its command lines (less a comment
#                              after two blanks) must be in the CI step
#                              STEP, which runs it
# The commands run in a scratch copy of the checkout (its tracked files and
# those git does not ignore, committed to a repository of its own) with
# HOME a scratch folder, so that an install into "$HOME/..." stays inside
# it, and a "y" for every question apt-get asks; paths in "docs: file" are
# relative to that copy. A commit that a file block pins (GIT_TAG) must be
# one of this repository's. A file with no marked block fails: a marker
# lost in an edit must not turn the check off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# blocks FILE: each marked block as "MARKER<TAB>ARGUMENT", then its lines
# prefixed with "|", then "END".
blocks() {
    awk '
        /^<!-- docs: [a-z]+( [^ ]+)? -->$/ {
            marker = $3; arg = ($4 == "-->") ? "" : $4; next_fence = 1; next
        }
        next_fence && /^```/ { print marker "\t" arg; inside = 1; next_fence = 0; next }
        inside && /^```/ { print "END"; inside = 0; next }
        inside { print "|" $0; next }
        { next_fence = 0 }
    ' "$1"
}

# pinned DOC FILE: each commit that FILE pins is in this repository's
# history (where the checkout has one).
pinned() {
    local commit
    [ -e "$root/.git" ] || return 0
    for commit in $(sed -nE 's/^ *GIT_TAG +([0-9a-f]{40})\b.*/\1/p' "$2"); do
        git -C "$root" cat-file -e "$commit^{commit}" 2>/dev/null || {
            echo "$1: GIT_TAG $commit is no commit of this repository" >&2
            return 1
        }
    done
}

check_file() {
    local doc=$1 name copy script marker arg line count=0
    name=$(basename "$doc" .md)
    copy="$work/$name/params"
    mkdir -p "$copy" "$work/$name/home"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - -cf -) | tar -xf - -C "$copy"
    git -C "$copy" init -q
    git -C "$copy" add -A
    git -C "$copy" -c user.name=docs -c user.email=docs@localhost \
        commit -q -m "the checkout as it is"
    script="$work/$name/commands.sh"
    : >"$script"
    local body=()
    while IFS= read -r line; do
        case $line in
        END)
            count=$((count + 1))
            case $marker in
            run) printf '%s\n' "${body[@]}" >>"$script" ;;
            file)
                mkdir -p "$(dirname "$copy/$arg")"
                printf '%s\n' "${body[@]}" >"$copy/$arg"
                pinned "$doc" "$copy/$arg" || return 1
                ;;
            in)
                for command in "${body[@]}"; do
                    command=$(sed -E 's/ {2,}#.*$//; s/ +$//' <<<"$command")
                    case $command in '' | '#'*) continue ;; esac
                    grep -qF -- "$command" "$root/$arg" || {
                        echo "$doc: not run by $arg: $command" >&2
                        return 1
                    }
                done
                ;;
            *)
                echo "$doc: unknown marker docs: $marker" >&2
                return 1
                ;;
            esac
            body=()
            ;;
        '|'*) body+=("${line#|}") ;;
        *) IFS=$'\t' read -r marker arg <<<"$line" ;;
        esac
    done < <(blocks "$doc")
    if [ "$count" = 0 ]; then
        echo "$doc: no block is marked to check" >&2
        return 1
    fi
    echo "--- $doc: $count blocks"
    (cd "$copy" && HOME="$work/$name/home" bash -euo pipefail -x "$script" < <(yes))
}

for doc in "$@"; do
    check_file "$doc"
done
