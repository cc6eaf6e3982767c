// SPDX-License-Identifier: MIT
//
// params_edit() on arbitrary files with an edit drawn from the input,
// against a model of what the edit means, written here apart from the
// editor.
//
// Input: byte 0 picks the host settings (ApplySettings in fuzz_support.h);
// byte 1 the edit: bits 0-2 its kind (modulo 5), bit 3 a new name rather
// than one of the file's, bit 4 a new section rather than one of the
// file's, bit 5 the empty section, bit 6 ignore_case with the name and
// section's letters in other cases, bit 7 their blanks spread into runs
// (and added at either end); byte 2 which of the file's items the name
// and section come from; byte 3 the allocating call to fail (bits 0-6, 0:
// none) and, bit 7, the file's LF line ends made CR LF; byte 4 the
// value's length (modulo 32), the value's bytes next (made valid: line
// breaks, CRs and NULs become "x", blanks at either end and a final
// backslash go); the rest is the file, edited from a block of exactly its
// size, includes ignored. Names and sections match as params get matches
// them: blanks folded, and ASCII case aside with ignore_case. Checked:
//   - the editor refuses as invalid exactly a request without a name and
//     a section or name to be written that the format cannot hold (one
//     found in the file is edited whatever it holds), as unparsed exactly
//     the files that do not parse to their end, and otherwise only for
//     memory (when a call was made to fail), where a line is to be added
//     after the end for a backslash or a NUL byte that ends the file, and
//     where the edit would bring the bytes of a byte-order mark to the
//     file's start;
//   - nothing to do exactly when the model says so;
//   - a done edit's bytes parse to their end, into the model's items;
//   - a new value leaves every byte before the item's "=" and after its
//     span as it was (but a span that ends the file keeps its final line
//     break); an item removed takes exactly its lines (from its line's
//     start to its line end), a section exactly its header's line to its
//     last parameter's; an item added is one stretch of whole lines
//     inserted where a line starts, and adds no line holding only a CR
//     unless it ends a line continued into the end of the file;
//   - no block is left live.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "params/edit.h"
#include "params/params.h"
#include "support/escape.h"
#include "support/fake_host.h"
#include "support/parse_recorder.h"

namespace {

using params_fuzz::Fail;
using params_test::CountingAllocator;
using params_test::Escape;
using params_test::ParseEvent;
using params_test::ParseRecorder;

constexpr size_t kNone = static_cast<size_t>(-1);
const char kPath[] = "/nonexistent-params-fuzz/edit.conf";

// One item of a listing, with the section it comes under.
struct Item {
    bool section;
    std::string name, value, in_section;
    size_t offset, end;
};

struct Listing {
    bool whole = false; // parsed to its end
    std::vector<Item> items;
};

Listing List(const std::string &text) {
    ParseRecorder rec;
    rec.options.text = text.data();
    rec.options.length = text.size();
    rec.options.name = kPath;
    rec.options.ignore_includes = 1; // as the edit has them
    rec.options.locations = 1;
    rec.options.own_level = 1;
    rec.options.level = -1;
    Listing l;
    l.whole = rec.Run() == PARAMS_PARSED;
    std::string section;
    for (const ParseEvent &e : rec.Events()) {
        if (e.kind == ParseEvent::kFile && e.depth == 0 && e.stop.at_nul)
            l.whole = false;
        if (e.kind != ParseEvent::kSection && e.kind != ParseEvent::kParameter)
            continue;
        const bool header = e.kind == ParseEvent::kSection;
        if (header)
            section = e.name;
        l.items.push_back(Item{header, e.name, e.value, section, e.where.offset,
                               e.where.offset + e.where.length});
    }
    return l;
}

// ---- The request -----------------------------------------------------

// The section and name as asked; the model folds them.
struct Request {
    params_edit_kind kind;
    bool any_case;
    std::string section, name, value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A name as the parser delivers it: blank runs one space, none at either
// end.
std::string Fold(const std::string &s) {
    std::string out;
    size_t from = 0;
    while (from < s.size()) {
        while (from < s.size() && IsBlank(s[from]))
            ++from;
        size_t to = from;
        while (to < s.size() && !IsBlank(s[to]))
            ++to;
        if (to > from)
            out += (out.empty() ? "" : " ") + s.substr(from, to - from);
        from = to;
    }
    return out;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool Same(const std::string &asked, const std::string &stored, bool any_case) {
    if (asked.size() != stored.size())
        return false;
    for (size_t i = 0; i < asked.size(); ++i)
        if (any_case ? Lower(asked[i]) != Lower(stored[i])
                     : asked[i] != stored[i])
            return false;
    return true;
}

bool Named(const Request &rq) { return rq.kind != PARAMS_EDIT_REMOVE_SECTION; }

// Whether a folded name, written on its line, would be read back as it is.
bool PlainBytes(const std::string &s) {
    return s.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

bool WritableSection(const std::string &s) {
    return PlainBytes(s) && s.find(']') == std::string::npos;
}

bool WritableName(const std::string &n) {
    return !n.empty() && PlainBytes(n) && n.find('=') == std::string::npos &&
           std::string("[#;\\").find(n.front()) == std::string::npos &&
           n.back() != '\\';
}

// The name and section drawn, made to match only as get matches: other
// cases (ignore_case is set with them), blank runs.
std::string Disguise(std::string s, uint8_t how, uint8_t pick) {
    if (how & 64)
        for (size_t i = 0; i < s.size(); ++i)
            if (((pick >> (i % 8)) & 1) != 0 &&
                std::isalpha(static_cast<unsigned char>(s[i])) != 0)
                s[i] = static_cast<char>(s[i] ^ 0x20);
    if (how & 128) {
        std::string spread = " ";
        for (char c : s)
            spread += c == ' ' ? std::string(" \t ") : std::string(1, c);
        s = spread + "\t";
    }
    return s;
}

std::string WithCrLf(const std::string &t) {
    std::string out;
    for (size_t p = 0; p < t.size(); ++p) {
        if (t[p] == '\n' && (p == 0 || t[p - 1] != '\r'))
            out += '\r';
        out += t[p];
    }
    return out;
}

std::string ValidValue(std::string v) {
    for (char &c : v)
        if (c == '\n' || c == '\r' || c == '\0')
            c = 'x';
    while (!v.empty() && (IsBlank(v.back()) || v.back() == '\\'))
        v.pop_back();
    while (!v.empty() && IsBlank(v.front()))
        v.erase(0, 1);
    return v;
}

Request Draw(const uint8_t *data, size_t size, std::string *file, long *fail) {
    const uint8_t how = size > 1 ? data[1] : 0;
    const uint8_t pick = size > 2 ? data[2] : 0;
    const uint8_t third = size > 3 ? data[3] : 0;
    *fail = third & 127;
    const size_t length = size > 4 ? data[4] % 32 : 0;
    const size_t from = size < 5 ? size : 5;
    const size_t value_end = from + length < size ? from + length : size;
    Request rq;
    rq.kind = static_cast<params_edit_kind>((how & 7) % 5);
    rq.any_case = (how & 64) != 0;
    rq.value = ValidValue(std::string(data + from, data + value_end));
    file->assign(data + value_end, data + size);
    if (third & 128)
        *file = WithCrLf(*file);
    const Listing old = List(*file);
    const Item *item =
        old.items.empty() ? nullptr : &old.items[pick % old.items.size()];
    rq.name = item != nullptr && !item->section && (how & 8) == 0
                  ? item->name
                  : "fz" + std::to_string(pick % 7);
    if (how & 32)
        rq.section = "";
    else if (item != nullptr && (how & 16) == 0)
        rq.section = item->in_section;
    else
        rq.section = "sec" + std::to_string(pick % 5);
    rq.name = Disguise(rq.name, how, pick);
    rq.section = Disguise(rq.section, how, pick);
    return rq;
}

// ---- The model: the items the edited file is to give -------------------

struct Model {
    bool nothing = false;
    bool invalid = false;        // writes what the format cannot hold
    std::vector<Item> items;     // the edited file's, without offsets
    std::vector<size_t> removed; // old items whose lines go
    size_t changed = kNone;      // the old item with a new value
    bool inserted = false;       // a line (or two) added
};

bool IsHeader(const Item &i, const Request &rq) {
    return i.section && Same(Fold(rq.section), i.name, rq.any_case);
}

bool Named(const Item &i, const Request &rq) {
    return !i.section && Same(Fold(rq.section), i.in_section, rq.any_case) &&
           Same(Fold(rq.name), i.name, rq.any_case);
}

// The end of the items under header h (kNone: before the first header).
size_t RunEnd(const std::vector<Item> &items, size_t h) {
    size_t i = h == kNone ? 0 : h + 1;
    while (i < items.size() && !items[i].section)
        ++i;
    return i;
}

void Insert(const Listing &old, const Request &rq, Model *m) {
    m->items = old.items;
    size_t h = kNone;
    for (size_t i = 0; i < old.items.size(); ++i)
        if (IsHeader(old.items[i], rq))
            h = i;
    const std::string section = Fold(rq.section), name = Fold(rq.name);
    const Item p{false, name, rq.value, section, 0, 0};
    m->invalid = !WritableName(name);
    if (!section.empty() && h == kNone) {
        m->invalid = m->invalid || !WritableSection(section);
        m->items.push_back(Item{true, section, "", section, 0, 0});
        m->items.push_back(p);
    } else {
        const size_t at = RunEnd(old.items, h);
        m->items.insert(m->items.begin() + static_cast<long>(at), p);
    }
    m->inserted = true;
}

Model Apply(const Listing &old, const Request &rq) {
    Model m;
    const std::vector<Item> &items = old.items;
    size_t last = kNone;
    for (size_t i = 0; i < items.size(); ++i)
        if (Named(items[i], rq))
            last = i;
    std::vector<bool> drop(items.size(), false);
    switch (rq.kind) {
    case PARAMS_EDIT_SET:
        if (last != kNone) {
            m.nothing = items[last].value == rq.value;
            m.items = items;
            m.items[last].value = rq.value;
            m.changed = last;
            return m;
        }
        Insert(old, rq, &m);
        return m;
    case PARAMS_EDIT_ADD:
        Insert(old, rq, &m);
        return m;
    case PARAMS_EDIT_UNSET:
        if (last != kNone)
            drop[last] = true;
        break;
    case PARAMS_EDIT_UNSET_ALL:
        for (size_t i = 0; i < items.size(); ++i)
            drop[i] = Named(items[i], rq);
        break;
    case PARAMS_EDIT_REMOVE_SECTION:
        for (size_t i = 0; i < items.size(); ++i) {
            const bool first_run = Fold(rq.section).empty() && i == 0;
            if (!first_run && !IsHeader(items[i], rq))
                continue;
            const size_t h = first_run ? kNone : i;
            for (size_t k = first_run ? 0 : i; k < RunEnd(items, h); ++k)
                drop[k] = true;
        }
        break;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (drop[i])
            m.removed.push_back(i);
        else
            m.items.push_back(items[i]);
    }
    m.nothing = m.removed.empty();
    return m;
}

// ---- The bytes -------------------------------------------------------------

size_t TextStart(const std::string &t) {
    return t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

// Where a line starts: after the byte-order mark, an LF or a NUL byte
// (after which the parser reads a new line), or at the end.
bool LineStartsAt(const std::string &t, size_t p) {
    const size_t first = TextStart(t);
    return p == first || p == t.size() ||
           (p > first && (t[p - 1] == '\n' || t[p - 1] == '\0'));
}

size_t LineStart(const std::string &t, size_t p) {
    while (p > TextStart(t) && t[p - 1] != '\n' && t[p - 1] != '\0')
        --p;
    return p;
}

// After the LF, CR LF or NUL that ends an item's text.
size_t LineEnd(const std::string &t, size_t end) {
    if (t.compare(end, 2, "\r\n") == 0)
        return end + 2;
    return end < t.size() && (t[end] == '\n' || t[end] == '\0') ? end + 1 : end;
}

// The old bytes that the removed items take with them.
std::string WithoutLines(const std::string &t, const Listing &old,
                         const Request &rq, const Model &m) {
    std::vector<bool> gone(t.size(), false);
    const auto take = [&](size_t from, size_t to) {
        for (size_t p = LineStart(t, from); p < LineEnd(t, to); ++p)
            gone[p] = true;
    };
    const std::vector<Item> &items = old.items;
    if (rq.kind != PARAMS_EDIT_REMOVE_SECTION) {
        for (size_t i : m.removed)
            take(items[i].offset, items[i].end);
    } else {
        for (size_t k = 0; k < m.removed.size();) {
            // A header (or the first parameter) and the items after it.
            size_t j = k;
            while (j + 1 < m.removed.size() &&
                   m.removed[j + 1] == m.removed[j] + 1 &&
                   !items[m.removed[j + 1]].section)
                ++j;
            size_t last = m.removed[j];
            take(items[m.removed[k]].offset, items[last].end);
            k = j + 1;
        }
    }
    std::string kept;
    for (size_t p = 0; p < t.size(); ++p)
        if (!gone[p])
            kept += t[p];
    return kept;
}

// Whether a backslash is among the blanks, CRs and LFs that end the file:
// then an empty line may have to end what it continues.
bool EndsContinued(const std::string &t) {
    size_t p = t.size();
    while (p > 0 && std::string(" \t\r\n").find(t[p - 1]) != std::string::npos)
        --p;
    return p > 0 && t[p - 1] == '\\';
}

// Lines that hold only a CR, which the parser reads as lines without "=".
size_t CrOnlyLines(const std::string &t) {
    size_t count = 0;
    for (size_t p = 0; p + 1 < t.size(); ++p)
        count += t[p] == '\r' && t[p + 1] == '\n' && LineStartsAt(t, p);
    return count;
}

void CheckBytes(const std::string &t, const std::string &now,
                const Listing &old, const Request &rq, const Model &m) {
    const std::string why = Escape(t) + "\n->\n" + Escape(now);
    if (m.changed != kNone) {
        const Item &item = old.items[m.changed];
        const size_t eq = t.find('=', item.offset);
        // A value continued into the end of the file gives up its bytes,
        // but not the file's final line break.
        std::string kept_break;
        if (item.end == t.size() && !t.empty() && t.back() == '\n')
            kept_break =
                t.size() > 1 && t[t.size() - 2] == '\r' ? "\r\n" : "\n";
        if (now.compare(0, eq + 1, t, 0, eq + 1) != 0 ||
            now.size() < t.size() - item.end ||
            now.compare(now.size() - (t.size() - item.end), std::string::npos,
                        t, item.end) != 0)
            Fail("bytes outside the value changed", why);
        std::string middle =
            now.substr(eq + 1, now.size() - (t.size() - item.end) - (eq + 1));
        const size_t kept = middle.find_first_not_of(" \t");
        if (middle.substr(kept == std::string::npos ? middle.size() : kept) !=
            rq.value + kept_break)
            Fail("the new value", why);
    } else if (m.inserted) {
        size_t lcp = 0;
        while (lcp < t.size() && lcp < now.size() && t[lcp] == now[lcp])
            ++lcp;
        size_t lcs = 0;
        while (lcs < t.size() && lcs < now.size() &&
               t[t.size() - 1 - lcs] == now[now.size() - 1 - lcs])
            ++lcs;
        // Some split of the inserted stretch starts a line and ends one.
        const size_t d = now.size() - t.size();
        bool lines = false;
        for (size_t p = t.size() > lcs ? t.size() - lcs : 0;
             now.size() > t.size() && p <= lcp && p <= t.size(); ++p)
            lines = lines || (LineStartsAt(t, p) && now[p + d - 1] == '\n');
        if (!lines)
            Fail("not one insertion of whole lines", why);
        // A last line that is only a CR, unended, is one once a line
        // break ends it.
        const bool cr_last =
            !t.empty() && t.back() == '\r' && LineStartsAt(t, t.size() - 1);
        if (CrOnlyLines(now) > CrOnlyLines(t) + cr_last && !EndsContinued(t))
            Fail("a line holding only a CR added", why);
    } else if (now != WithoutLines(t, old, rq, m)) {
        Fail("not exactly the removed items' lines gone",
             why + "\nexpected\n" + Escape(WithoutLines(t, old, rq, m)));
    }
}

// Whether backslashes that no line break has taken yet end the file (each
// takes one, and is dropped): then no line can be added after the end.
bool EndsInBackslash(const std::string &t) {
    size_t start = t.size(), pending = 0;
    while (start > 0 &&
           std::string("\\ \t\r\n").find(t[start - 1]) != std::string::npos)
        --start;
    for (size_t p = start; p < t.size(); ++p) {
        if (t[p] == '\\')
            ++pending;
        else if (t[p] == '\n' && pending > 0)
            --pending;
    }
    return pending > 0;
}

// A NUL byte that the parser may stop at ends the file: a line after it
// may not be read.
bool EndsInNul(const std::string &t) { return !t.empty() && t.back() == '\0'; }

// The edit would bring the bytes of a byte-order mark to the start, where
// the parser skips them: the lines before them removed, or a name that
// starts with them written first.
bool BomWouldStart(const std::string &t, const Listing &old, const Request &rq,
                   const Model &m) {
    const std::string bom = "\xEF\xBB\xBF";
    if (m.inserted)
        return Fold(rq.name).compare(0, 3, bom) == 0;
    return m.changed == kNone &&
           WithoutLines(t, old, rq, m).compare(0, 3, bom) == 0;
}

std::string Items(const std::vector<Item> &items) {
    std::string out;
    for (const Item &i : items)
        out += i.section ? "S " + Escape(i.name) + "\n"
                         : "P " + Escape(i.name) + " " + Escape(i.value) + "\n";
    return out;
}

struct Outcome {
    params_edit_status status;
    params_edit_refusal refusal;
    std::string text, message;
    bool failed; // an allocation was made to fail
};

// The edit, under a counting allocator that fails the call asked for.
Outcome Run(const std::string &file, const Request &rq, long fail) {
    // A block of exactly the file's size, so that a read past it shows.
    std::vector<char> block(file.begin(), file.end());
    params_edit_input in{};
    in.text = block.data();
    in.length = block.size();
    in.path = kPath;
    in.ignore_includes = 1;
    params_edit_request c{};
    c.kind = rq.kind;
    c.section = rq.section.c_str();
    c.section_length = rq.section.size();
    c.name = rq.name.c_str();
    c.name_length = rq.name.size();
    c.value = rq.value.c_str();
    c.value_length = rq.value.size();
    c.ignore_case = rq.any_case ? 1 : 0;
    params_edit_result r;
    CountingAllocator alloc;
    alloc.FailCall(fail);
    params_edit(&in, &c, &r);
    Outcome o{r.status, r.refusal,
              r.text != nullptr ? std::string(r.text, r.length) : "",
              r.message != nullptr ? r.message : "", alloc.failures() > 0};
    params_edit_free(&r);
    if (alloc.live() != 0)
        Fail("blocks left live", std::to_string(alloc.live()));
    return o;
}

void Check(const std::string &file, const Request &rq, long fail) {
    const Listing old = List(file);
    const Outcome o = Run(file, rq, fail);
    const params_edit_status status = o.status;
    const params_edit_refusal refusal = o.refusal;
    const std::string &now = o.text;
    const std::string what =
        Escape(file) + "\nkind " + std::to_string(rq.kind) + " [" +
        Escape(rq.section) + "] " + Escape(rq.name) + " = " + Escape(rq.value) +
        (rq.any_case ? " -i\n" : "\n") + o.message;
    if (status == PARAMS_EDIT_REFUSED && refusal == PARAMS_EDIT_OUT_OF_MEMORY &&
        o.failed)
        return;
    const bool nameless = Named(rq) && Fold(rq.name).empty();
    const Model m = Apply(old, rq);
    const bool invalid = nameless || (old.whole && m.invalid);
    if ((refusal == PARAMS_EDIT_INVALID) != invalid)
        Fail("refused as invalid exactly when what is written cannot be", what);
    if (nameless)
        return;
    if ((refusal == PARAMS_EDIT_UNPARSED) == old.whole)
        Fail("refused as unparsed exactly when the file does not parse", what);
    if (invalid || !old.whole)
        return;
    if (status == PARAMS_EDIT_REFUSED && refusal == PARAMS_EDIT_UNVERIFIED &&
        m.inserted && (EndsInBackslash(file) || EndsInNul(file)))
        return;
    if (status == PARAMS_EDIT_REFUSED && refusal == PARAMS_EDIT_UNVERIFIED &&
        TextStart(file) == 0 && BomWouldStart(file, old, rq, m))
        return;
    if (status == PARAMS_EDIT_REFUSED)
        Fail("refused", what);
    if ((status == PARAMS_EDIT_NOTHING_TO_DO) != m.nothing)
        Fail("nothing to do exactly when the model says so", what);
    if (m.nothing)
        return;
    if (m.changed != kNone && (!file.empty() && file.back() == '\n') !=
                                  (!now.empty() && now.back() == '\n'))
        Fail("the final newline, or its absence, kept", what);
    const Listing edited = List(now);
    if (!edited.whole || Items(edited.items) != Items(m.items))
        Fail("the edited file's items", what + "\n" + Escape(now) + "\ngot\n" +
                                            Items(edited.items) + "expected\n" +
                                            Items(m.items));
    CheckBytes(file, now, old, rq, m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    params_fuzz::ApplySettings(size > 0 ? data[0] : 0);
    std::string file;
    long fail = 0;
    const Request rq = Draw(data, size, &file, &fail);
    Check(file, rq, fail);
    params_fuzz::ApplySettings(0);
    return 0;
}
