#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Writes the hand-made seeds of fuzz_expand (corpus/expand/),
# fuzz_wrapper (corpus/wrapper/) and fuzz_locations (corpus/locations/);
# fuzz/seed.sh writes the others.
#   fuzz/seed_more.sh
set -euo pipefail
cd "$(dirname "$0")"
out=corpus
rm -rf "$out/expand" "$out/wrapper" "$out/locations"
mkdir -p "$out/expand" "$out/wrapper" "$out/locations"

# shellcheck disable=SC2059 # the byte is made into a format on purpose
byte() { printf "\\$(printf '%03o' "$(($1 & 255))")"; }
le16() { byte "$1"; byte $(($1 >> 8)); }

# [LIMIT=N] expand NAME SETTINGS FAIL TEXT [OFFSET LENGTH COUNT]...: the
# header (LIMIT: 0 for 1 MB, 1 for 256 KB, 2 for 64 KB, 3 for 16 KB), one
# repeat record per triple, then TEXT (a printf format).
expand() {
    local name=$1 settings=$2 fail=$3 text=$4
    shift 4
    {
        byte "$settings"
        byte "$fail"
        byte $(($# / 3 | ${LIMIT:-0} << 3))
        while [ $# -ge 3 ]; do
            le16 "$1"
            byte $(($2 - 1))
            le16 $(($3 - 1))
            shift 3
        done
        # shellcheck disable=SC2059 # the text is a format
        printf "$text"
    } > "$out/expand/$name"
}

# Counts go up to 65536. Settings: 3 single-byte, 11 code page 932, 19 code page 936 (level 3).
expand header-nul 3 0 '[a]\000x = 1\n' 0 4 60000
expand header-junk-nul 3 0 '[a] junk\000\nx = 1\n' 0 9 30000
expand continued-value 3 0 'x = abc \\\nend\n' 4 6 50000
expand continued-name 3 0 'ab \\\n= v\n' 0 5 20000
expand continued-header 3 0 '[ab \\\n]\nx = 1\n' 1 5 20000
expand backslash-name-empty-lines 3 0 'x\\ \n= v\n' 1 2 20000 3 1 20000
# A slice inside a slice: 1,000 lines of 2,000 v's and a backslash, cut at
# the target's limit.
expand nested-repeats 3 0 '[s]\nk = v\\\nend\n' 8 3 1000 8 1 2000
expand nul-after-lines 3 0 'a = b\n\000c = d\n' 0 6 15000
expand cr-blank-runs 3 0 'x = a \rb\ny = c d\n' 5 2 40000 14 1 40000
# A long line grows the buffer, which the include's parse then shares.
expand include-after-long 3 0 'x = w\ninclude = inc.conf\ny = 1\n~~\nz = 2\n' \
    4 1 60000
expand growth-failure 3 40 'x = v\n' 4 1 60000
LIMIT=2 expand sections-64k 3 0 '[s]\nk = v\n' 0 10 20000
expand cp932-continued 11 0 'x = ab\201\100\201\\ \\\nend\n' 4 9 1500
expand cp932-lead-runs 11 0 'x = \201\\\nend\n' 4 1 3000 5 2 3000
expand cp936-continued-name 19 0 '\260\100 \\\n= v\n' 0 5 3000

# wrap NAME SETTINGS FAIL SECTION-SHAPES PARAMETER-SHAPES PATHS TEXT
wrap() {
    {
        byte "$2"
        byte "$3"
        le16 "$4"
        le16 "$5"
        byte "$6"
        # shellcheck disable=SC2059
        printf "$7"
    } > "$out/wrapper/$1"
}
# Shapes, 3 bits per level from level 1 up: 0 lambda, 1 lambda returning
# nothing, 2 object called as non-const, 3 unmovable object, 4 function,
# 5 function returning nothing, 6 explicit bool, 7 function pointer.
wrap nest 3 0 0 0 0 '[top]\nwrap = a\nx = 1\n~~\n[a]\ny = 2\n'
wrap throw-through 3 0 $((2 | 3 << 3)) $((6 | 7 << 3)) 1 \
    '[s]\nwrap = a\nafter = 1\n~~\nthrow = runtime\n'
wrap catch-ours 3 0 $((4 | 4 << 3)) $((3 | 2 << 3)) 2 \
    'catch = a\nx = 1\n~~\nthrow = custom\nnot = reached\n'
wrap c-catches 3 0 0 $((4 << 6)) 0 \
    'c = a\nx = 1\n~~\nwrap = b\ny = 2\n~~\nthrow = int\n'
wrap void-handlers 3 0 $((1 | 1 << 3 | 5 << 6)) $((5 | 1 << 3 | 5 << 6)) 5 \
    'false = x\n[-]\nwrap = a\nx = 1\n~~\nfalse = y\nthrow = bad\n'
wrap section-directives 3 0 $((7 | 6 << 3 | 3 << 6)) $((2 | 4 << 3)) 31 \
    '[@a]\n[?b]\n[^c]\n[!boom]\nx = 1\n~~\n[in a]\n~~\n[!caught]\n~~\n[in c]\n'
wrap c-top 3 0 $((3 << 3)) $((6 << 3)) 128 \
    'wrap = a\nthrow = ignored\n~~\nthrow = cx\n'
wrap failing-allocation 3 5 0 $((1 << 3)) 0 \
    'wrap = a\nx = 1\n~~\nwrap = b\ny = 2\n~~\nz = 3\n'
wrap loop 3 0 $((2 | 2 << 3 | 2 << 6 | 2 << 9 | 2 << 12)) 0 10 \
    'wrap = main\nc = main\n'
wrap long-line 11 0 0 0 0 \
    "wrap = a\\n~~\\nx = $(head -c 3000 /dev/zero | tr '\0' 'v')\\n"
# loc NAME SETTINGS OPTIONS FAIL TEXT: settings as for the other targets,
# options bit 0 follows includes, FAIL the allocating call to fail.
loc() {
    {
        byte "$2"
        byte "$3"
        byte "$4"
        # shellcheck disable=SC2059
        printf "$5"
    } > "$out/locations/$1"
}
loc continued 3 0 0 \
    '[s]  # note\r\nx = a \\\r\n  b\r\nk\\\n= v\n[a \\\n b]\nv = \\\n\\\nc\n'
loc bom 3 0 0 '\357\273\277[s]\nx = 1\n\357\273\277k = v\n'
loc nul 3 0 0 'x = a\000y = b\n[s] t\000k = v\nnm\000x = 1\n\000after = 1\n'
# shellcheck disable=SC1003 # the text ends in a backslash, for printf
loc no-final-newline 3 0 0 'x = 1\n[s]\n\tk\t=\tv\nx = a \\'
loc cr-before-value 3 0 0 'x = \r1\ny = \r\r\nz = \\\n\r w\n'
loc messages 3 0 0 '[s]\n  bad line\nname\n\t= v\n'
loc header-eof 3 0 0 'x=1\n  [abc'
loc header-nul 3 0 0 '[ab\000c]\n'
loc includes 3 1 0 \
    'include = a\nx = 1\ninclude = missing\ninclude = main\n~~\n  [inc]\r\n k = v \\\n  w\ninclude = b\nbad\n~~\n[]\n'
loc include-self 3 1 0 'x = 1\ninclude = main\ny = 2\n'
loc include-failing-allocation 3 1 6 'include = a\nx = 1\n~~\ny = 2\n'
loc growth-failure 3 0 3 \
    "x = 1\\n[s]\\ny = $(head -c 1500 /dev/zero | tr '\0' 'v')\\n"
loc cp932 11 0 0 'x = \201\\\ny = 2\n[\201\\\n]\n'
echo "seeded $(find "$out/expand" "$out/wrapper" "$out/locations" -type f |
    wc -l) inputs"
