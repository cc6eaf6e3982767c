#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws bench/results/compare.png (throughput of every driver on every input,
# log scale) from bench/results/compare.tsv, which compare.sh writes.
# Needs gnuplot (Debian: gnuplot-nox).
#   bench/chart.sh [TSV] [PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
tsv=${1:-bench/results/compare.tsv}
png=${2:-bench/results/compare.png}
dat=$(mktemp)
trap 'rm -f "$dat"' EXIT

# One row per input, one column per driver: MB/s, or NaN where it failed.
awk -F '\t' '
    NR == 1 || $2 == "bound" || $1 == "empty" { next }
    {
        if (!($1 in si)) { si[$1] = 1; ins[++ni] = $1 }
        if (!($2 in sd)) { sd[$2] = 1; drs[++nd] = $2 }
        v[$1, $2] = ($11 == "ok" && $9 > 0) ? sprintf("%.3f", $8 / $9 / 1e6) : "NaN"
    }
    END {
        line = "input"
        for (d = 1; d <= nd; d++) line = line "\t" drs[d]
        print line
        for (i = 1; i <= ni; i++) {
            line = ins[i]
            for (d = 1; d <= nd; d++)
                line = line "\t" (((ins[i], drs[d]) in v) ? v[ins[i], drs[d]] : "NaN")
            print line
        }
    }' "$tsv" >"$dat"
ncol=$(head -n 1 "$dat" | awk -F '\t' '{ print NF }')

gnuplot <<GP
set terminal pngcairo size 1200,560 font "sans,10"
set output "$png"
set datafile separator "\t"
set datafile missing "NaN"
set title "Throughput on the generated inputs (MB/s, log scale; a missing bar: the parser failed on that input or has no such mode)"
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set yrange [0.1:*]
set ylabel "MB/s"
set grid ytics
set key outside right top vertical
set xtics rotate by -20 noenhance
# One colour per driver (the default set repeats after eight).
colours = "#7f7f7f #1b9e77 #a6d854 #e6ab02 #fdd0a2 #377eb8 #e41a1c #984ea3 #333333 #66c2a5"
do for [i=1:10] { set linetype i lc rgb word(colours, i) }
plot for [col=2:$ncol] "$dat" using col:xtic(1) title columnhead(col) noenhance lt (col - 1)
GP
echo "wrote $png"
