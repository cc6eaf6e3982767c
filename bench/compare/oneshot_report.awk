# SPDX-License-Identifier: MIT
#
# Turns oneshot.tsv (bench/oneshot.sh) into Markdown: the time of a parse in
# a fresh process against the steady state, this library's resident memory
# around its parse, a short summary, and the targets.
# Run: awk -F '\t' -f oneshot_report.awk TSV
#
# Columns: input driver mode run bytes seconds status rss_before_kb peak_kb
#          rss_after_kb minor_faults wait_us
# A "shape" row gives the file's size (bytes) and its longest logical line
# (seconds column); a "warm" row is one process's best of many parses; each
# "fresh" row is one process that parsed once.

NR == 1 { next }
{
    in_ = $1; dr = $2
    if (!(in_ in seen_in)) { seen_in[in_] = 1; inputs[++ni] = in_ }
    if (dr == "shape") { size[in_] = $5; longest[in_] = $6; next }
    if (!(dr in seen_dr)) { seen_dr[dr] = 1; drivers[++nd] = dr }
    if ($7 != "ok") { bad[in_, dr] = $7 }
    if ($6 == "-" || $5 == "-") { next }
    if ($3 == "warm") { warm[in_, dr] = $6; bytes[in_, dr] = $5; next }
    k = ++n_fresh[in_, dr]
    fresh[in_, dr, k] = $6; bytes[in_, dr] = $5; flt[in_, dr, k] = $11
    # The time each process spent ready to run but waiting for the CPU, and
    # the spread of the times less those waits: what is left of the spread
    # when the other jobs on the machine are taken out.
    if ($12 != "-" && $12 >= 0) {
        w = $12 / 1e6
        nwait[in_, dr]++
        if (!((in_, dr) in maxwait) || w > maxwait[in_, dr]) maxwait[in_, dr] = w
        v = $6 - w
        if (!((in_, dr) in qlo) || v < qlo[in_, dr]) qlo[in_, dr] = v
        if (!((in_, dr) in qhi) || v > qhi[in_, dr]) qhi[in_, dr] = v
    }
    before = $8 + 0; peak = $9 + 0; after = $10 + 0
    if ($8 == "-" || $8 < 0) next
    nmem[in_, dr]++
    if (nmem[in_, dr] == 1 || peak - before > grow[in_, dr]) {
        grow[in_, dr] = peak - before
        worst_before[in_, dr] = before; worst_peak[in_, dr] = peak
    }
    if (nmem[in_, dr] == 1 || after - before > left[in_, dr]) {
        left[in_, dr] = after - before; worst_after[in_, dr] = after
        left_before[in_, dr] = before
    }
}

# Sorts a[in_, dr, 1..n] into s[1..n] (n is small: insertion sort).
function sorted(a, in_, dr,    n, i, j, v) {
    n = n_fresh[in_, dr]
    for (i = 1; i <= n; i++) {
        v = a[in_, dr, i] + 0
        for (j = i - 1; j >= 1 && s[j] > v; j--) s[j + 1] = s[j]
        s[j + 1] = v
    }
    return n
}

function median(a, in_, dr,    n) {
    n = sorted(a, in_, dr)
    if (n == 0) return -1
    return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
}

function nspb(sec, in_, dr) { return sec * 1e9 / bytes[in_, dr] }
function ms(sec) { return sprintf(sec < 0.01 ? "%.3f" : (sec < 1 ? "%.1f" : "%.2f"), sec * 1e3) }
function mb(kb) { return sprintf("%.2f", kb * 1024 / 1e6) }
function failed(in_, dr) { return (in_, dr) in bad }
function haswarm(in_, dr) { return (in_, dr) in warm }
function mark(in_, dr) { return failed(in_, dr) ? " (*)" : "" }
function ratio(a, b) { return b > 0 ? sprintf("%.2fx", a / b) : "n/a" }
function bound_kb(in_) { return (size[in_] + 1.25 * longest[in_] + 2 * 1048576) / 1024 }
function waited(in_, dr) {
    if (!nwait[in_, dr]) return "n/a"
    return ms(maxwait[in_, dr]) (qlo[in_, dr] > 0 ? sprintf(" (%.2f)", qhi[in_, dr] / qlo[in_, dr]) : "")
}
function check(label, ok, detail) {
    printf "| %s | %s | %s |\n", label, detail, ok ? "met" : "NOT met"
}

END {
    for (i = 1; i <= ni; i++)
        for (d = 1; d <= nd; d++) {
            in_ = inputs[i]; dr = drivers[d]
            mflt[in_, dr] = median(flt, in_, dr)
            med[in_, dr] = median(fresh, in_, dr)
            if (n_fresh[in_, dr] > 0) {
                lo[in_, dr] = s[1]; hi[in_, dr] = s[n_fresh[in_, dr]]
            }
        }

    print ""
    print "Time of the parse (read and parse, timed inside the process), ns per byte of input unless marked ms."
    print "`warm`: the best of repeated parses in one process (as compare.sh); `fresh`: one parse per process,"
    print "over the fresh processes; `faults`: the median of the page faults a fresh parse took;"
    print "`waited ms`: the longest that a fresh process was ready to run but waited for the CPU, during"
    print "the parse, and in brackets max / min of the times less those waits;"
    print "`/ floor`, `/ inih`: this row's fresh median over that driver's."
    print ""
    print "| input | driver | warm | fresh median | fresh / warm | faults | min ms | median ms | max ms | max / min | waited ms | / floor | / inih |"
    print "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= ni; i++)
        for (d = 1; d <= nd; d++) {
            in_ = inputs[i]; dr = drivers[d]
            if (med[in_, dr] < 0) {
                printf "| %s | %s | fails%s | | | | | | | | | | |\n", in_, dr, mark(in_, dr)
                continue
            }
            w = haswarm(in_, dr) ? sprintf("%.2f", nspb(warm[in_, dr], in_, dr)) : "n/a"
            printf "| %s | %s%s | %s | %.2f | %s | %s | %s | %s | %s | %.2f | %s | %s | %s |\n",
                in_, dr, mark(in_, dr), w, nspb(med[in_, dr], in_, dr),
                (haswarm(in_, dr) ? ratio(med[in_, dr], warm[in_, dr]) : "n/a"),
                (mflt[in_, dr] >= 0 ? sprintf("%d", mflt[in_, dr]) : "n/a"),
                ms(lo[in_, dr]), ms(med[in_, dr]), ms(hi[in_, dr]),
                (lo[in_, dr] > 0 ? hi[in_, dr] / lo[in_, dr] : 0), waited(in_, dr),
                (med[in_, "floor"] > 0 ? ratio(med[in_, dr], med[in_, "floor"]) : "n/a"),
                (med[in_, "inih"] > 0 && !failed(in_, "inih") ? ratio(med[in_, dr], med[in_, "inih"]) : "n/a")
        }
    nb = 0
    for (i = 1; i <= ni; i++)
        for (d = 1; d <= nd; d++)
            if (failed(inputs[i], drivers[d])) {
                if (nb++ == 0) { print ""; printf "(*) the driver reported a failure:" }
                printf " %s on %s: %s;", drivers[d], inputs[i], bad[inputs[i], drivers[d]]
            }
    if (nb) print ""

    print ""
    print "Resident memory of params around the parse, MB, the worst of its fresh processes: the resident set"
    print "before the file is opened, the peak until pm_process returned, and what is resident after it returned;"
    print "`bound` = file + 1.25 x the longest logical line + 2 MB, for what the parse adds to the peak."
    print ""
    print "| input | file | longest line | before | peak | after | after - before | peak - before | bound |"
    print "|---|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]
        for (k = 1; k <= 2; k++) {
            dr = k == 1 ? "params" : "params-keep0"
            if (!nmem[in_, dr]) continue
            printf "| %s%s | %.2f | %s | %s | %s | %s | %s | %s | %.2f |\n", in_,
                k == 1 ? "" : " (keeping none)", size[in_] / 1e6,
                (longest[in_] < 1e4 ? longest[in_] " bytes" : sprintf("%.2f", longest[in_] / 1e6)),
                mb(worst_before[in_, dr]), mb(worst_peak[in_, dr]),
                mb(worst_after[in_, dr]), mb(left[in_, dr]),
                mb(grow[in_, dr]), bound_kb(in_) * 1024 / 1e6
        }
    }

    print ""
    print "Summary for params (ns per byte; ratios of fresh medians; memory in MB):"
    print ""
    print "| input | warm | fresh | fresh / floor's fresh | fresh / inih's fresh | fresh max / min | peak - before | after - before |"
    print "|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]; dr = "params"
        if (med[in_, dr] < 0) continue
        printf "| %s | %s | %.2f | %s | %s | %.2f | %s | %s |\n", in_,
            haswarm(in_, dr) ? sprintf("%.2f", nspb(warm[in_, dr], in_, dr)) : "n/a",
            nspb(med[in_, dr], in_, dr),
            (med[in_, "floor"] > 0 ? ratio(med[in_, dr], med[in_, "floor"]) : "n/a"),
            (med[in_, "inih"] > 0 && !failed(in_, "inih") ? ratio(med[in_, dr], med[in_, "inih"]) : "inih fails"),
            (lo[in_, dr] > 0 ? hi[in_, dr] / lo[in_, dr] : 0),
            nmem[in_, dr] ? mb(grow[in_, dr]) : "n/a", nmem[in_, dr] ? mb(left[in_, dr]) : "n/a"
    }

    print ""
    print "Targets for params, from this run:"
    print ""
    print "| target | measured | |"
    print "|---|---|---|"
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]
        if (lo[in_, "params"] > 0)
            check(in_ ": fresh max / min <= 1.3 over " n_fresh[in_, "params"] " processes",
                  hi[in_, "params"] / lo[in_, "params"] <= 1.3,
                  sprintf("%.2f", hi[in_, "params"] / lo[in_, "params"]) \
                  (nwait[in_, "params"] && qlo[in_, "params"] > 0 ? \
                   sprintf(" (%.2f less the waits for the CPU)", qhi[in_, "params"] / qlo[in_, "params"]) : ""))
    }
    if (med["typical", "params"] > 0 && med["typical", "floor"] > 0)
        check("typical: fresh median within 1.5x of the fresh floor's",
              med["typical", "params"] <= 1.5 * med["typical", "floor"],
              ratio(med["typical", "params"], med["typical", "floor"]))
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]
        # What the allocator may keep for a next parse: 4 MiB by default.
        if (nmem[in_, "params"])
            check(in_ ": resident after the parse within the 4 MiB kept + 1 MB of before",
                  left[in_, "params"] * 1024 <= 4194304 + 1e6,
                  sprintf("%+.2f MB", left[in_, "params"] * 1024 / 1e6))
        if (nmem[in_, "params-keep0"])
            check(in_ ": keeping none, resident after the parse within 1 MB of before",
                  left[in_, "params-keep0"] * 1024 <= 1e6,
                  sprintf("%+.2f MB", left[in_, "params-keep0"] * 1024 / 1e6))
    }
    for (i = 1; i <= ni; i++) {
        in_ = inputs[i]
        if (nmem[in_, "params"] && (in_ in size))
            check(in_ ": peak - before <= file + 1.25 x longest line + 2 MB",
                  grow[in_, "params"] <= bound_kb(in_),
                  sprintf("%s <= %.2f MB", mb(grow[in_, "params"]), bound_kb(in_) * 1024 / 1e6))
    }
}
