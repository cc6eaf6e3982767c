#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rebuilds the seed corpus in fuzz/corpus/ from the project's example and
# fixture files, any extra files or directories given as arguments, and a
# few hand-made inputs for what the format does at its edges.
#   fuzz/seed.sh [more.ini | dir]...
# Each parse seed is the settings byte 0x03 (debug level 3, no client flag,
# single-byte code page) followed by the file; each nested_alloc seed is the
# settings byte, two bytes that pick the failing allocation, and files
# separated by a line "~~".
set -euo pipefail
cd "$(dirname "$0")"
out=corpus
rm -rf "$out/parse" "$out/nested_alloc"
mkdir -p "$out/parse" "$out/nested_alloc"

seed() { # seed DIR NAME PREFIX-PRINTF-FORMAT < bytes
    { printf "$3"; cat; } > "$1/$2"
}

files=()
for f in ../examples/*.conf ../examples/*.ini ../tests/data/*.conf "$@"; do
    if [ -d "$f" ]; then
        for g in "$f"/*.ini "$f"/*.conf; do [ -f "$g" ] && files+=("$g"); done
    elif [ -f "$f" ]; then
        files+=("$f")
    fi
done
for f in "${files[@]}"; do
    base=$(basename "$f")
    seed "$out/parse" "${base%.*}" '\003' < "$f"
done

p="$out/parse"
printf '[s]\nx = a \\\n  b\\\n\n[a b \\\n c]\n' | seed "$p" continuation '\003'
printf 'x = \201\\\ny = \201a\\\nz = 1\n[\201\\\n]\n' | seed "$p" multibyte-932 '\013'
printf 'x = \201\\\ny = \376\\\nz = 1\n' | seed "$p" multibyte-950 '\033'
printf 'x = a\000b\nc = d\n[s\000]\n' | seed "$p" nul-bytes '\003'
printf '\357\273\277[s]\r\nx = v\r\n\r\ny = a\\\r\nb\r\n' | seed "$p" bom-crlf '\003'
printf '= v\n' | seed "$p" empty-name '\007'
printf '[]\n' | seed "$p" empty-section '\003'
printf 'name\nname   ' | seed "$p" no-equals '\003'
head -c 3000 /dev/zero | tr '\0' 'v' | { printf 'x = '; cat; printf '\n'; } |
    seed "$p" long-value '\003'

# A value continued over long lines in code page 932: the continuation test
# takes its double-byte shortcut once a line's walks pass 512 bytes, and
# runs of lead bytes before a backslash decide whether it ends the line.
for i in $(seq 1 40); do
    printf 'word%03d \201\201x \237' "$i"
    head -c $((i % 5)) /dev/zero | tr '\0' '\201'
    printf '\\\n  '
done | { printf '[cp932]\nx = '; cat; printf 'end\n'; } |
    seed "$p" multibyte-932-long '\013'

# For fuzz_differential (settings byte, no failing allocation): a file that
# includes itself, which its callback must stop.
printf 'include = main.conf\nx = 1\n' | seed "$p" differential-include-self '\003\000'
# The same, with params_parse reading the main file from a buffer (bit 5 of
# the settings byte) and following includes itself, with locations.
printf '[s]\r\nx = a \\\n b\ninclude = inc.conf\ny = \r1\n~~\n[in]\nk = v\n[]\n' |
    seed "$p" differential-parse-buffer '\043\000'

n="$out/nested_alloc"
printf '[top]\ninclude = a\nx = 1\n~~\n[a]\ny = 2\n' | seed "$n" include '\003\001\000'
printf 'require = a\nx = 1\n~~\n[@b]\nrequire = missing\n~~\nz = 3\n' |
    seed "$n" require-chain '\003\002\000'
printf 'include = main\nx = 1\n' | seed "$n" loop '\003\005\000'
head -c 2500 /dev/zero | tr '\0' 'w' |
    { printf 'x = short\ninclude = a\ny = after\n~~\nlong = '; cat; printf '\n'; } |
    seed "$n" grow-nested '\013\007\000'
echo "seeded $(find "$out" -type f | wc -l) inputs"
