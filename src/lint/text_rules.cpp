// SPDX-License-Identifier: MIT
// Checks on the source bytes of each item: what the parser changed or
// dropped without a word.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lint/checks.h"
#include "lint/text_util.h"

namespace params {
namespace lint_engine {

namespace {

// An item's bytes, and where they start in the file.
struct ItemText {
    std::string_view bytes;
    std::size_t offset;
};

bool IsBlankOrCr(char c) { return IsBlank(c) || c == '\r'; }

// The bytes of `item`, or nothing when the file no longer holds them (it
// changed after the parse) and the checks would read the wrong bytes.
std::optional<ItemText> TextOf(const recorded_item &item,
                               const SourceText &text) {
    const std::string_view bytes = text.bytes();
    if (item.where.offset > bytes.size() ||
        item.where.length > bytes.size() - item.where.offset)
        return std::nullopt;
    const ItemText t{bytes.substr(item.where.offset, item.where.length),
                     item.where.offset};
    if (item.kind == item_kind::section && t.bytes.substr(0, 1) != "[")
        return std::nullopt;
    return t;
}

// The raw name of an item: between "[" and "]", or before "=".
std::optional<ItemText> RawName(const recorded_item &item, const ItemText &t) {
    const bool section = item.kind == item_kind::section;
    const std::size_t start = section ? 1 : 0;
    const std::size_t end = t.bytes.find(section ? ']' : '=', start);
    if (end == std::string_view::npos)
        return std::nullopt;
    return ItemText{t.bytes.substr(start, end - start), t.offset + start};
}

// One byte of a name as the parser reads it: a continuation break (a final
// backslash, the line end and the blanks around them) is one mark.
struct NameByte {
    char c;
    std::size_t offset;
    bool is_break;
};

void DropBlanks(std::vector<NameByte> *bytes) {
    while (!bytes->empty() && IsBlank(bytes->back().c) &&
           !bytes->back().is_break)
        bytes->pop_back();
}

std::vector<NameByte> WithBreaksMarked(const ItemText &name) {
    std::vector<NameByte> out;
    const std::string_view b = name.bytes;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] != '\n') {
            out.push_back(NameByte{b[i], name.offset + i, false});
            continue;
        }
        DropBlanks(&out);
        if (!out.empty() && out.back().c == '\\')
            out.pop_back();
        DropBlanks(&out);
        out.push_back(NameByte{' ', name.offset + i, true});
        while (i + 1 < b.size() && IsBlank(b[i + 1]))
            ++i;
    }
    return out;
}

// The name without the blanks around it, as the parser reads it.
std::vector<NameByte> Trimmed(const ItemText &name) {
    std::vector<NameByte> bytes = WithBreaksMarked(name);
    const auto is_space = [](const NameByte &b) {
        return IsBlank(b.c) || b.is_break;
    };
    while (!bytes.empty() && is_space(bytes.back()))
        bytes.pop_back();
    const auto text = std::find_if_not(bytes.begin(), bytes.end(), is_space);
    bytes.erase(bytes.begin(), text);
    return bytes;
}

// The first blank inside a trimmed name that the parser folds: a tab, or
// the first of two blanks; nothing when none.
std::optional<std::size_t> FoldedBlank(const std::vector<NameByte> &name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i].is_break)
            continue;
        if (name[i].c == '\t')
            return name[i].offset;
        if (name[i].c == ' ' && i > 0 && name[i - 1].c == ' ' &&
            !name[i - 1].is_break)
            return name[i - 1].offset;
    }
    return std::nullopt;
}

// The name as its lines show it, each continuation break one space.
std::string Shown(const std::vector<NameByte> &name) {
    std::string shown;
    for (const NameByte &b : name)
        shown += b.c;
    return shown;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlankOrCr(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlankOrCr(s.back()))
        s.remove_suffix(1);
    return s;
}

// Whether the parser could have folded a blank of the raw name: only a
// tab, two blanks in a row or a continuation break can be folded, and most
// names have none, which this says without marking the breaks.
bool MayFoldBlanks(std::string_view raw) {
    return raw.find_first_of("\t\n") != std::string_view::npos ||
           raw.find("  ") != std::string_view::npos;
}

void CheckNameBlanks(const FileView &file, const recorded_item &item,
                     const ItemText &t, const SourceText &text, Findings *out) {
    const auto raw = RawName(item, t);
    if (!raw || !MayFoldBlanks(raw->bytes))
        return;
    const std::vector<NameByte> name = Trimmed(*raw);
    const auto folded = FoldedBlank(name);
    if (!folded)
        return;
    const LineColumn at = text.At(*folded);
    const bool section = item.kind == item_kind::section;
    Add(out, RuleId::kNameBlanksChanged, file.At(at.line, at.column),
        std::string(section ? "section" : "parameter") + " name " +
            Quote(Shown(name)) + " is read as " + Quote(item.name));
}

void CheckTextAfterHeader(const FileView &file, const ItemText &t,
                          const SourceText &text, Findings *out) {
    const std::size_t close = t.bytes.find(']');
    if (close == std::string_view::npos)
        return;
    const std::string_view rest = t.bytes.substr(close + 1);
    std::size_t first = 0;
    while (first < rest.size() && IsBlankOrCr(rest[first]))
        ++first;
    if (first == rest.size())
        return;
    const LineColumn at = text.At(t.offset + close + 1 + first);
    Add(out, RuleId::kTextAfterHeader, file.At(at.line, at.column),
        "text after \"]\" is ignored: " + Quote(TrimBlanks(rest)));
}

// What a line joined by a continuation looks like, when it looks like a
// line of its own; empty when it looks like a continuation.
std::string_view LookOfJoinedLine(std::string_view line) {
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty())
        return "an empty line";
    if (trimmed.front() == '[')
        return "a line that looks like a section header";
    if (trimmed.front() == '#' || trimmed.front() == ';')
        return "a comment line";
    return {};
}

// The backslash that continues the line ending at `newline`, or the line
// end itself when no backslash is found there.
std::size_t ContinuationMark(std::string_view bytes, std::size_t newline) {
    std::size_t i = newline;
    while (i > 0 && IsBlankOrCr(bytes[i - 1]))
        --i;
    return i > 0 && bytes[i - 1] == '\\' ? i - 1 : newline;
}

void CheckContinuations(const FileView &file, const recorded_item &item,
                        const ItemText &t, const SourceText &text,
                        Findings *out) {
    const std::string_view bytes = text.bytes();
    for (std::size_t nl = t.bytes.find('\n'); nl != std::string_view::npos;
         nl = t.bytes.find('\n', nl + 1)) {
        const std::size_t next = t.offset + nl + 1;
        if (next >= bytes.size())
            return; // continued into the end of the file: nothing joined
        const std::string_view look = LookOfJoinedLine(text.LineFrom(next));
        if (look.empty())
            continue;
        const LineColumn mark = text.At(ContinuationMark(bytes, next - 1));
        const LineColumn joined = text.At(next);
        const std::string what = item.kind == item_kind::section
                                     ? "the header"
                                     : "parameter " + Quote(item.name);
        Add(out, RuleId::kContinuationSwallowsLine,
            file.At(mark.line, mark.column),
            "the backslash continues " + what + " into " + std::string(look) +
                " (line " + Decimal(joined.line) + ")",
            Related{file.At(joined.line, 1), "the line joined to it"});
    }
}

} // namespace

void CheckItemText(const FileView &file, const recorded_item &item,
                   const SourceText &text, Findings *out) {
    const auto t = TextOf(item, text);
    if (!t)
        return;
    CheckNameBlanks(file, item, *t, text, out);
    if (item.kind == item_kind::section)
        CheckTextAfterHeader(file, *t, text, out);
    CheckContinuations(file, item, *t, text, out);
}

} // namespace lint_engine
} // namespace params
