// SPDX-License-Identifier: MIT
#include "unified_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace params_cli {

namespace {

using Lines = std::vector<std::string_view>;

constexpr std::size_t kContext = 3;

// Each line with its newline; a last line without one is a line too, and
// differs from the same text with one, as for diff.
Lines SplitLines(std::string_view text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end =
            nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

enum class Op { kSame, kRemoved, kAdded };

// One line of the diff: a line of `before` kept or removed, or a line of
// `after` added.
struct Step {
    Op op;
    std::string_view line;
};

// Which lines an edit script changes: removed from `before`, added in
// `after`.
struct Changed {
    std::vector<char> removed;
    std::vector<char> added;
};

// The shortest edit script, dtl's. The lines the texts begin and end with
// alike are kept as they are before the rest is compared, as diff does:
// an edit touches a few lines of a long file.
Changed ShortestScript(const Lines &a, const Lines &b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    Changed changed{std::vector<char>(a.size()), std::vector<char>(b.size())};
    const Lines middle_a(a.begin() + head, a.end() - tail);
    const Lines middle_b(b.begin() + head, b.end() - tail);
    if (middle_a.empty() || middle_b.empty()) {
        std::fill(changed.removed.begin() + head, changed.removed.end() - tail,
                  1);
        std::fill(changed.added.begin() + head, changed.added.end() - tail, 1);
        return changed;
    }
    dtl::Diff<std::string_view, Lines> diff(middle_a, middle_b);
    diff.compose();
    // dtl counts lines from 1.
    for (const auto &step : diff.getSes().getSequence()) {
        const dtl::elemInfo &info = step.second;
        if (info.type == dtl::SES_DELETE)
            changed.removed[head + info.beforeIdx - 1] = 1;
        else if (info.type == dtl::SES_ADD)
            changed.added[head + info.afterIdx - 1] = 1;
    }
    return changed;
}

// Where a shortest script has a choice, diff's choice: each run of changed
// lines of one text (`changed`, against the other text's `other`) is slid
// over equal lines, up where that joins it to the run before, then down as
// far as it goes (joining runs after it), then back up to where the other
// text changes too. So a replaced line of two alike reads as one change,
// and a removed line of two alike is the later one.
void Slide(const Lines &lines, std::vector<char> &changed,
           const std::vector<char> &other) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(lines.size());
    const auto in = [](const std::vector<char> &v, std::ptrdiff_t k) {
        return k >= 0 && k < static_cast<std::ptrdiff_t>(v.size()) && v[k];
    };
    // i walks `lines`; j the same place in the other text.
    std::ptrdiff_t i = 0, j = 0;
    for (;;) {
        for (; i < n && !changed[i]; ++i, ++j)
            while (in(other, j))
                ++j;
        if (i == n)
            return;
        std::ptrdiff_t start = i;
        while (in(changed, ++i))
            ;
        while (in(other, j))
            ++j;
        std::ptrdiff_t run, corresponding;
        do {
            run = i - start;
            while (start > 0 && lines[start - 1] == lines[i - 1]) {
                changed[--start] = 1;
                changed[--i] = 0;
                while (in(changed, start - 1))
                    --start;
                do
                    --j;
                while (in(other, j));
            }
            corresponding = in(other, j - 1) ? i : n;
            while (i != n && lines[start] == lines[i]) {
                changed[start++] = 0;
                changed[i++] = 1;
                while (in(changed, i))
                    ++i;
                while (in(other, ++j))
                    corresponding = i;
            }
        } while (run != i - start);
        while (corresponding < i) {
            changed[--start] = 1;
            changed[--i] = 0;
            do
                --j;
            while (in(other, j));
        }
    }
}

// The diff's lines in order: each change's removals, then its additions.
std::vector<Step> EditScript(const Lines &a, const Lines &b) {
    Changed changed = ShortestScript(a, b);
    Slide(a, changed.removed, changed.added);
    Slide(b, changed.added, changed.removed);
    std::vector<Step> steps;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        for (; i < a.size() && changed.removed[i]; ++i)
            steps.push_back(Step{Op::kRemoved, a[i]});
        for (; j < b.size() && changed.added[j]; ++j)
            steps.push_back(Step{Op::kAdded, b[j]});
        if (i == a.size() || j == b.size())
            break; // both at their ends: every line is in the script
        steps.push_back(Step{Op::kSame, a[i]});
        ++i;
        ++j;
    }
    return steps;
}

// A hunk: the steps [begin, end).
struct Hunk {
    std::size_t begin;
    std::size_t end;
};

// Each run of changes with its context, runs whose contexts would meet
// (six or fewer lines between them) in one hunk.
std::vector<Hunk> Hunks(const std::vector<Step> &steps) {
    const std::size_t n = steps.size();
    const auto changed = [&steps](std::size_t i) {
        return steps[i].op != Op::kSame;
    };
    std::vector<Hunk> hunks;
    std::size_t i = 0;
    while (i < n && !changed(i))
        ++i;
    while (i < n) {
        const std::size_t first = i;
        std::size_t end;
        for (;;) {
            while (i < n && changed(i))
                ++i;
            end = i;
            while (i < n && !changed(i))
                ++i;
            if (i == n || i - end > 2 * kContext)
                break;
        }
        hunks.push_back(Hunk{first > kContext ? first - kContext : 0,
                             std::min(n, end + kContext)});
    }
    return hunks;
}

// "-l,n" or "+l,n": the first line from 1 (the line before, when there is
// none) and the count, which is left out when it is 1.
std::string Range(char sign, std::size_t before, std::size_t count) {
    std::string range = sign + std::to_string(count == 0 ? before : before + 1);
    if (count != 1)
        range += "," + std::to_string(count);
    return range;
}

class Writer {
  public:
    explicit Writer(bool colour) : colour_(colour) {}

    // One line of the diff, without its newline.
    void Line(std::string_view text, const char *style) {
        if (colour_)
            out_ += style;
        out_ += text;
        if (colour_)
            out_ += "\033[0m";
        out_ += '\n';
    }

    void Write(const Step &step) {
        static constexpr char kSign[] = {' ', '-', '+'};
        static constexpr const char *kStyle[] = {"", "\033[31m", "\033[32m"};
        const auto op = static_cast<std::size_t>(step.op);
        const bool ends = !step.line.empty() && step.line.back() == '\n';
        const std::string text =
            kSign[op] +
            std::string(step.line.substr(0, step.line.size() - (ends ? 1 : 0)));
        if (step.op == Op::kSame)
            out_ += text + '\n';
        else
            Line(text, kStyle[op]);
        if (!ends)
            out_ += "\\ No newline at end of file\n";
    }

    std::string Take() { return std::move(out_); }

  private:
    bool colour_;
    std::string out_;
};

} // namespace

std::string UnifiedDiff(const std::string &name, const std::string &before,
                        const std::string &after, bool colour) {
    if (before == after)
        return std::string();
    const std::vector<Step> steps =
        EditScript(SplitLines(before), SplitLines(after));
    Writer out(colour);
    out.Line("--- " + name, "\033[1m");
    out.Line("+++ " + name, "\033[1m");
    std::size_t step = 0, old_line = 0, new_line = 0;
    for (const Hunk &hunk : Hunks(steps)) {
        for (; step < hunk.begin; ++step) {
            old_line += steps[step].op != Op::kAdded;
            new_line += steps[step].op != Op::kRemoved;
        }
        std::size_t old_count = 0, new_count = 0;
        for (std::size_t i = hunk.begin; i < hunk.end; ++i) {
            old_count += steps[i].op != Op::kAdded;
            new_count += steps[i].op != Op::kRemoved;
        }
        out.Line("@@ " + Range('-', old_line, old_count) + " " +
                     Range('+', new_line, new_count) + " @@",
                 "\033[36m");
        for (std::size_t i = hunk.begin; i < hunk.end; ++i)
            out.Write(steps[i]);
    }
    return out.Take();
}

} // namespace params_cli
