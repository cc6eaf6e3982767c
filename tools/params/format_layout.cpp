// SPDX-License-Identifier: MIT
// The formatter works on physical lines: the parse's record says which
// line starts which item and how many lines it takes; each line is then
// rewritten from its own bytes (an item's first line, a comment, a blank
// line) or copied as it is (everything else).
#include "format_layout.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "params/record.hpp"

namespace params_cli {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// A line's trailing blanks and CRs, which a value, a header's rest and a
// comment all drop.
std::string_view TrimLineEnd(std::string_view s) {
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool AllOf(std::string_view s, std::string_view set) {
    return s.find_first_not_of(set) == std::string_view::npos;
}

bool EndsInBackslash(std::string_view content) {
    const std::string_view t = TrimRight(content);
    return !t.empty() && t.back() == '\\';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A physical line: its bytes, then its line end ("\n", "\r\n", or none at
// the end of the text).
struct Line {
    std::size_t begin = 0;
    std::string_view content;
    std::string_view end;
};

std::vector<Line> SplitLines(std::string_view text, std::size_t from) {
    std::vector<Line> lines;
    std::size_t at = from;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        Line line;
        line.begin = at;
        if (nl == std::string_view::npos) {
            line.content = text.substr(at);
            at = text.size();
        } else {
            const bool cr = nl > at && text[nl - 1] == '\r';
            line.content = text.substr(at, nl - at - (cr ? 1 : 0));
            line.end = cr ? "\r\n" : "\n";
            at = nl + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

params::recording Read(std::string_view text) {
    params::options o = params::record_options();
    o.follow_includes = false; // an include line is one more parameter
    o.max_file_size = SIZE_MAX;
    return params::record(params::text(text, "-"), o);
}

// What a line of the output is.
enum class Kind { kBlank, kComment, kHeader, kParameter, kVerbatim };

struct Entry {
    Kind kind = Kind::kVerbatim;
    std::size_t line = 0;        // the physical line it comes from
    std::string body;            // rewritten lines: the bytes after the indent
    std::string_view old_indent; // parameters: the blanks they had
    bool under_header = false;   // parameters: after some header
    bool keeps_end = false;      // rewritten, but with the line end it had
};

// The first line of an item, rewritten; false when it has more than blanks
// before the item (a stray backslash) and is to be copied.
bool ItemLine(const Line &line, const params::recorded_item &item,
              const LayoutStyle &style, Entry *e) {
    const std::size_t prefix = item.where.offset - line.begin;
    if (prefix > line.content.size() ||
        !AllOf(line.content.substr(0, prefix), " \t"))
        return false;
    const bool continued = item.where.lines > 1;
    std::string_view rest = line.content.substr(prefix);
    if (!continued)
        rest = TrimLineEnd(rest);
    e->keeps_end = continued; // a CR would end a continued name
    e->old_indent = line.content.substr(0, prefix);
    if (item.kind == params::item_kind::section) {
        e->kind = Kind::kHeader;
        e->body = rest;
        return true;
    }
    e->kind = Kind::kParameter;
    e->under_header = item.section != std::string::npos;
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos ||
        style.equals == LayoutStyle::Equals::kKeep) {
        e->body = rest; // a name continued on the next line
        return true;
    }
    const std::string_view name = TrimRight(rest.substr(0, eq));
    const std::string_view value = TrimLeft(rest.substr(eq + 1));
    const bool spaced = style.equals == LayoutStyle::Equals::kSpaced;
    e->body = std::string(name) + (spaced ? " =" : "=");
    if (!value.empty())
        e->body += std::string(spaced ? " " : "") + std::string(value);
    return true;
}

struct Layout {
    std::vector<Line> lines;
    std::size_t understood = 0; // lines from here on are copied
    std::vector<Entry> entries;
};

// The line that the parse stopped understanding the text at: where a NUL
// byte ended it, or past the last item when an error stopped it.
std::size_t UnderstoodLines(const params::recording &r,
                            const std::vector<Line> &lines) {
    std::size_t limit = lines.size();
    if (!r.files.empty() && r.files[0].stop.at_nul != 0)
        limit = r.files[0].stop.line - 1;
    if (!r.parsed()) {
        std::size_t after_items = 0;
        for (const params::recorded_item &item : r.items)
            after_items = item.where.line - 1 + item.where.lines;
        limit = std::min(limit, after_items);
    }
    return std::min(limit, lines.size());
}

void Classify(const params::recording &r, const LayoutStyle &style,
              Layout *out) {
    std::map<std::size_t, const params::recorded_item *> first;
    std::vector<bool> continuation(out->lines.size(), false);
    for (const params::recorded_item &item : r.items) {
        const std::size_t at = item.where.line - 1;
        if (item.where.file != 0 || at >= out->lines.size())
            continue;
        first[at] = &item;
        for (std::size_t k = 1; k < item.where.lines; ++k)
            if (at + k < continuation.size())
                continuation[at + k] = true;
    }
    bool after_backslash = false; // a copied line that may go on here
    for (std::size_t i = 0; i < out->understood; ++i) {
        const Line &line = out->lines[i];
        Entry e;
        e.line = i;
        const auto item = first.find(i);
        const bool plain = !after_backslash && !continuation[i] &&
                           line.content.find('\0') == std::string_view::npos;
        if (plain && item != first.end()) {
            if (!ItemLine(line, *item->second, style, &e))
                e.kind = Kind::kVerbatim;
        } else if (plain && AllOf(line.content, " \t\r")) {
            e.kind = Kind::kBlank;
        } else if (plain && !TrimLeft(line.content).empty() &&
                   (TrimLeft(line.content)[0] == '#' ||
                    TrimLeft(line.content)[0] == ';')) {
            e.kind = Kind::kComment;
            e.body = TrimLineEnd(line.content);
        }
        after_backslash = e.kind == Kind::kVerbatim && !continuation[i] &&
                          EndsInBackslash(line.content);
        out->entries.push_back(std::move(e));
    }
}

// Blank lines: none at the top, one at most in a row, none at the end of
// the text, and one before each header and the comments right above it.
void SpaceOut(std::vector<Entry> *entries, bool at_end_of_text) {
    std::vector<Entry> spaced;
    for (Entry &e : *entries) {
        const bool blank = e.kind == Kind::kBlank;
        if (blank && (spaced.empty() || spaced.back().kind == Kind::kBlank))
            continue;
        if (e.kind == Kind::kHeader) {
            std::size_t k = spaced.size();
            while (k > 0 && spaced[k - 1].kind == Kind::kComment)
                --k;
            if (k > 0 && spaced[k - 1].kind != Kind::kBlank) {
                Entry gap;
                gap.kind = Kind::kBlank;
                gap.line = spaced[k - 1].line;
                spaced.insert(spaced.begin() + static_cast<long>(k), gap);
            }
        }
        spaced.push_back(std::move(e));
    }
    if (at_end_of_text)
        while (!spaced.empty() && spaced.back().kind == Kind::kBlank)
            spaced.pop_back();
    *entries = std::move(spaced);
}

// The indentation most parameters under a header have (the first met of
// those most common).
std::string DominantIndent(const std::vector<Entry> &entries) {
    std::map<std::string_view, std::size_t> count;
    std::string_view best;
    std::size_t most = 0;
    for (const Entry &e : entries) {
        if (e.kind != Kind::kParameter || !e.under_header)
            continue;
        const std::size_t n = ++count[e.old_indent];
        if (n > most) {
            most = n;
            best = e.old_indent;
        }
    }
    return std::string(best);
}

// CR LF when more of the lines that hold something end in it than in LF.
std::string_view DominantEnd(const Layout &layout) {
    std::size_t crlf = 0, lf = 0;
    for (std::size_t i = 0; i < layout.understood; ++i) {
        const Line &line = layout.lines[i];
        if (AllOf(line.content, " \t\r"))
            continue;
        crlf += line.end == "\r\n" ? 1 : 0;
        lf += line.end == "\n" ? 1 : 0;
    }
    return crlf > lf ? "\r\n" : "\n";
}

// The line end a rewritten line gets: the file's, or its own where a CR
// would stop it continuing; none for the text's last line, whose final
// line end Render adds when it may.
std::string_view EndOf(const Entry &e, const Line &line, std::string_view end) {
    if (line.end.empty())
        return {};
    return e.keeps_end ? line.end : end;
}

std::string Render(std::string_view text, std::size_t from,
                   const Layout &layout, const LayoutStyle &style) {
    const std::string indent = style.indent >= 0
                                   ? std::string(style.indent, ' ')
                                   : DominantIndent(layout.entries);
    const std::string_view end = DominantEnd(layout);
    std::string out(text.substr(0, from));
    for (const Entry &e : layout.entries) {
        const Line &line = layout.lines[e.line];
        switch (e.kind) {
        case Kind::kBlank:
            out += end;
            continue;
        case Kind::kVerbatim:
            out += line.content;
            out += line.end;
            continue;
        case Kind::kParameter:
            if (e.under_header)
                out += indent;
            break;
        default:
            break;
        }
        out += e.body;
        out += EndOf(e, line, end);
    }
    const std::size_t understood_end =
        layout.understood < layout.lines.size()
            ? layout.lines[layout.understood].begin
            : text.size();
    if (understood_end < text.size()) {
        out += text.substr(understood_end);
        return out;
    }
    // A final line end after a line rewritten, unless it would make a last
    // backslash continue the line into nothing. A copied line is left
    // without: a skipped line's end of text is a message of its own.
    const bool rewritten = !layout.entries.empty() &&
                           layout.entries.back().kind != Kind::kVerbatim;
    if (rewritten && out.size() > from && out.back() != '\n' &&
        !EndsInBackslash(out))
        out += end;
    return out;
}

bool Ignorable(const params::recorded_message &m) {
    return m.code == PARAMS_MSG_LINE_WITHOUT_EQUALS &&
           AllOf(m.subject, " \t\r");
}

std::vector<const params::recorded_message *>
KeptMessages(const params::recording &r) {
    std::vector<const params::recorded_message *> kept;
    for (const params::recorded_message &m : r.messages)
        if (!Ignorable(m))
            kept.push_back(&m);
    return kept;
}

// The text after the change, read as it is parsed against the recording
// of the text before: its items compared one by one (the first that
// differs kept), its messages and how its parse ended kept.
class Reread {
  public:
    explicit Reread(const params::recording &before) : a_(before) {}

    void operator()(const params::recording &r, const params::record_event &e) {
        switch (e.what) {
        case params::record_event::kind::item:
            Item(r.items[e.index]);
            break;
        case params::record_event::kind::message:
            if (!Ignorable(r.messages[e.index]))
                messages_.push_back(r.messages[e.index]);
            break;
        case params::record_event::kind::file_end:
            if (e.index == 0)
                ended_at_nul_ = r.files[0].stop.at_nul != 0;
            break;
        }
    }

    // What the change would change, as MeaningChange says it, or "".
    std::string Why(const params::outcome &b, std::size_t *line) const {
        if (differs_) {
            const params::recorded_item &x = a_.items[items_];
            *line = x.where.line;
            if (x.kind != kind_ || x.name != name_)
                return "the name \"" + x.name + "\" would read as \"" + name_ +
                       "\"";
            return "the value of \"" + x.name + "\" would change";
        }
        if (items_ != a_.items.size()) {
            *line = items_ < a_.items.size() ? a_.items[items_].where.line : 0;
            return "the number of items would change";
        }
        const auto ma = KeptMessages(a_);
        for (std::size_t i = 0; i < std::max(ma.size(), messages_.size());
             ++i) {
            if (i < ma.size() && i < messages_.size() &&
                ma[i]->code == messages_[i].code &&
                ma[i]->subject == messages_[i].subject)
                continue;
            *line = i < ma.size() ? ma[i]->where.line : 0;
            return "the parse's messages would change";
        }
        const bool nul_a = !a_.files.empty() && a_.files[0].stop.at_nul != 0;
        if (a_.outcome.result != b.result || nul_a != ended_at_nul_)
            return "the parse would end otherwise";
        return {};
    }

  private:
    void Item(const params::recorded_item &y) {
        if (differs_)
            return;
        if (items_ == a_.items.size()) { // one more than before
            ++items_;
            return;
        }
        const params::recorded_item &x = a_.items[items_];
        if (x.kind == y.kind && x.name == y.name && x.value == y.value) {
            ++items_;
            return;
        }
        differs_ = true;
        kind_ = y.kind;
        name_ = y.name;
    }

    const params::recording &a_;
    std::size_t items_ = 0; // compared and the same (one past: more came)
    bool differs_ = false;
    params::item_kind kind_ = params::item_kind::section; // of the one
    std::string name_;                                    // that differs
    std::vector<params::recorded_message> messages_;      // kept ones
    bool ended_at_nul_ = false;
};

// What reading `after` in place of the text recorded as `before` would
// change, or "".
std::string MeaningChange(const params::recording &before,
                          std::string_view after, std::size_t *line) {
    *line = 0;
    Reread reread(before);
    params::options o = params::record_options();
    o.follow_includes = false; // an include line is one more parameter
    o.max_file_size = SIZE_MAX;
    const params::outcome b =
        params::record_each(params::text(after, "-"), std::ref(reread), o);
    return reread.Why(b, line);
}

} // namespace

Formatted FormatLayout(std::string_view text, const LayoutStyle &style) {
    const std::size_t from =
        text.substr(0, kByteOrderMark.size()) == kByteOrderMark
            ? kByteOrderMark.size()
            : 0;
    const params::recording r = Read(text);
    Layout layout;
    layout.lines = SplitLines(text, from);
    layout.understood = UnderstoodLines(r, layout.lines);
    Classify(r, style, &layout);
    SpaceOut(&layout.entries, layout.understood == layout.lines.size());
    Formatted f;
    f.text = Render(text, from, layout, style);
    f.refusal = MeaningChange(r, f.text, &f.line);
    if (!f.refusal.empty())
        f.text = std::string(text);
    return f;
}

std::string MeaningChange(std::string_view before, std::string_view after,
                          std::size_t *line) {
    return MeaningChange(Read(before), after, line);
}

} // namespace params_cli
