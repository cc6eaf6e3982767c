# SPDX-License-Identifier: MIT
# Turns compare.tsv into Markdown tables: throughput with the ratio to ours,
# time per file on many_small, peak memory, the counts each driver saw, the
# failures, and the performance targets. Run: awk -F '\t' -f report.awk TSV
#
# Columns: input driver files sections pairs name_bytes value_bytes bytes
#          seconds runs status peak_kb

NR == 1 { next }
{
    in_ = $1; dr = $2
    if (!(in_ in seen_in)) { seen_in[in_] = 1; inputs[++ni] = in_ }
    if (dr != "bound" && !(dr in seen_dr)) { seen_dr[dr] = 1; drivers[++nd] = dr }
    files[in_] = $3
    sec[in_, dr] = $4; pairs[in_, dr] = $5; names[in_, dr] = $6
    values[in_, dr] = $7; bytes[in_, dr] = $8; secs[in_, dr] = $9
    status[in_, dr] = $11; peak[in_, dr] = $12
    has[in_, dr] = 1
    if ($9 != "-" && $9 > 0)
        mbps[in_, dr] = $8 / $9 / 1e6
}

function cell(in_, dr,    s, r) {
    if (!has[in_, dr]) return "n/a"
    if (!((in_, dr) in mbps) || status[in_, dr] != "ok") return "fails"
    s = sprintf("%.0f", mbps[in_, dr])
    if (mbps[in_, dr] < 10) s = sprintf("%.2f", mbps[in_, dr])
    if (dr != "params" && ((in_, "params") in mbps)) {
        r = mbps[in_, dr] / mbps[in_, "params"]
        s = s sprintf(r < 0.1 ? " (%.3fx)" : " (%.2fx)", r)
    }
    return s
}

function header(title, with_empty,    i, line, sep) {
    print ""
    print title
    print ""
    line = "| |"; sep = "|---|"
    for (i = 1; i <= ni; i++) {
        if (inputs[i] == "empty" && !with_empty) continue
        line = line " " inputs[i] " |"; sep = sep "---|"
    }
    print line; print sep
}

function check(label, ok, detail) {
    printf "| %s | %s | %s |\n", label, detail, ok ? "met" : "NOT met"
}

END {
    header("Throughput, MB/s (in brackets: the ratio to ours; fails = see the status in the counts below)")
    for (d = 1; d <= nd; d++) {
        line = "| " drivers[d] " |"
        for (i = 1; i <= ni; i++)
            if (inputs[i] != "empty") line = line " " cell(inputs[i], drivers[d]) " |"
        print line
    }

    header("Peak memory, MB (maximum resident set size; empty = the process alone; bound = the target for ours, over its empty-file figure)", 1)
    for (d = 1; d <= nd + 1; d++) {
        dr = d <= nd ? drivers[d] : "bound"
        line = "| " dr " |"
        for (i = 1; i <= ni; i++) {
            p = peak[inputs[i], dr]
            line = line " " ((p == "" || p == "-") ? "n/a" : sprintf("%.1f", p * 1024 / 1e6)) " |"
        }
        print line
    }

    if ("many_small" in files) {
        print ""
        print "Time per file on many_small (" files["many_small"] " files), microseconds:"
        print ""
        print "| | us per file | ratio to ours |"
        print "|---|---|---|"
        for (d = 1; d <= nd; d++) {
            dr = drivers[d]
            if (!(("many_small", dr) in mbps)) continue
            t = secs["many_small", dr] / files["many_small"] * 1e6
            tp = secs["many_small", "params"] / files["many_small"] * 1e6
            printf "| %s | %.2f | %.2fx |\n", dr, t, t / tp
        }
    }

    print ""
    print "Counts (sections / pairs / bytes of names / bytes of values; the floors count newlines):"
    print ""
    print "| input | driver | counts | status |"
    print "|---|---|---|---|"
    for (i = 1; i <= ni; i++) {
        for (d = 1; d <= nd; d++) {
            in_ = inputs[i]; dr = drivers[d]
            if (!has[in_, dr] || in_ == "empty") continue
            if (dr == "floor" || dr == "copy_floor")
                c = pairs[in_, dr] " newlines"
            else
                c = sec[in_, dr] " / " pairs[in_, dr] " / " names[in_, dr] " / " values[in_, dr]
            printf "| %s | %s | %s | %s |\n", in_, dr, c, status[in_, dr]
        }
    }

    print ""
    print "Targets for ours, from this run:"
    print ""
    print "| target | measured | |"
    print "|---|---|---|"
    # typical: >= 4x inih and >= 45% of the floor; large, as before the
    # allocator went back to malloc: >= 3x inih, >= 40% of the floor.
    split("typical large", tl, " ")
    split("4 3", tinih, " ")
    split("0.45 0.40", tfloor, " ")
    for (t = 1; t <= 2; t++) {
        in_ = tl[t]
        if (!((in_, "params") in mbps)) continue
        if ((in_, "inih") in mbps) {
            r = mbps[in_, "params"] / mbps[in_, "inih"]
            check(sprintf("%s: >= %dx inih's ini_parse", in_, tinih[t]),
                  r >= tinih[t] + 0, sprintf("%.2fx", r))
        }
        if ((in_, "floor") in mbps) {
            r = mbps[in_, "params"] / mbps[in_, "floor"]
            check(sprintf("%s: >= %d%% of the floor", in_, tfloor[t] * 100),
                  r >= tfloor[t] + 0, sprintf("%.0f%%", r * 100))
        }
    }
    if (("many_small", "params") in mbps && ("many_small", "floor") in mbps) {
        r = secs["many_small", "params"] / secs["many_small", "floor"]
        check("many_small: <= 2x the floor's time per file", r <= 2, sprintf("%.2fx", r))
    }
    # A long line's steady state is not a target since the allocator is
    # malloc again: glibc gives back and faults in again the pages of a
    # block that large on every parse (bench/README.md). Its ratio shows.
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]
        if (in_ !~ /^long_line/ || !((in_, "params") in mbps) || !((in_, "floor") in mbps)) continue
        r = mbps[in_, "params"] / mbps[in_, "floor"]
        printf "| %s: share of the floor (no target) | %.0f%% | |\n", in_, r * 100
    }
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]
        if (in_ !~ /^continued/ || !((in_, "params") in mbps) || !(("typical", "params") in mbps)) continue
        r = mbps["typical", "params"] / mbps[in_, "params"]
        check(in_ ": cost per byte within 3x of typical's", r <= 3, sprintf("this / typical = %.2f", r))
    }
    worst = ""
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]
        p = peak[in_, "params"]; b = peak[in_, "bound"]
        if (in_ == "empty" || p == "" || p == "-" || b == "" || b == "-") continue
        if (p - peak["empty", "params"] > b + 0) worst = worst " " in_
        n++
    }
    if (n > 0)
        check("peak memory (less the empty file's) <= size + 1.25 x longest line + 2 MB, every input", worst == "",
              worst == "" ? "all within" : "over on" worst)
}
