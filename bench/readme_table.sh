#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The README's Performance table, from the results of the last runs of
# bench/compare.sh and bench/oneshot.sh (bench/results/*.tsv): MB/s in the
# steady state and in a fresh process, each with its ratio to the floor of
# the same kind. Prints the table's rows; bench/readme_table.sh --write
# puts them into README.md between its PERFORMANCE markers.
set -euo pipefail
cd "$(dirname "$0")/.."
compare=bench/results/compare.tsv
oneshot=bench/results/oneshot.tsv

rows=$(awk -F'\t' '
    FNR == 1 { file++; next }
    file == 1 && $11 == "ok" { steady[$1, $2] = $8 / $9 / 1e6 }
    file == 2 && $3 == "fresh" && $7 == "ok" {
        n = ++count[$1, $2]; t[$1, $2, n] = $6; size[$1] = $5
    }
    function median(key, n,   i, j, v, tmp) {
        n = count[key]
        for (i = 1; i <= n; i++) v[i] = t[key, i]
        for (i = 1; i <= n; i++)
            for (j = i + 1; j <= n; j++)
                if (v[j] < v[i]) { tmp = v[i]; v[i] = v[j]; v[j] = tmp }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function rate(mbs, floor) {
        return sprintf("%.0f (%.2fx)", mbs, mbs / floor)
    }
    END {
        split("typical large long_line_100MB", steady_in, " ")
        split("typical large long_line_116MB", fresh_in, " ")
        split("typical (1 MB)|large (200 MB)|one long line (100 / 116 MB)", label, "|")
        for (k = 1; k <= 3; k++) {
            s = steady_in[k]; o = fresh_in[k]
            inih = ((s, "inih") in steady) ? rate(steady[s, "inih"], steady[s, "floor"]) : "fails"
            of = size[o] / median(o SUBSEP "floor") / 1e6
            op = size[o] / median(o SUBSEP "params") / 1e6
            printf "| %s | %s | %s | %s | %.0f |\n", label[k],
                rate(steady[s, "params"], steady[s, "floor"]), inih, rate(op, of), of
        }
    }' "$compare" "$oneshot")

rows=$(printf '%s\n%s\n%s' \
    '| input | params, steady | inih, steady | params, one-shot | floor, one-shot |' \
    '|---|---|---|---|---|' "$rows")

if [ "${1:-}" = --write ]; then
    awk -v rows="$rows" '
        /<!-- PERFORMANCE -->/ { print; print ""; print rows; print ""; skip = 1; next }
        /<!-- \/PERFORMANCE -->/ { skip = 0 }
        !skip' README.md > README.md.new && mv README.md.new README.md
else
    printf '%s\n' "$rows"
fi
