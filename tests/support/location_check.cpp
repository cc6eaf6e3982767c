// SPDX-License-Identifier: MIT
#include "support/location_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "support/escape.h"

namespace params_test {

namespace {

// Checks the locations that a parse reported against the raw bytes of its files, working out lines
// and columns afresh. CheckLocations walks the events in order, keeps a stack of open files to
// know where each item belongs, and passes items to CheckItem; messages go to a check of their
// own. CheckReparse parses one item's span alone and expects the same item back. It copies the
// span without a bounds check, so the item should have passed CheckLocations first. An empty
// string means the check held; otherwise the text tells the first mismatch found.
bool HasBom(const std::string &bytes) {
    // compare() clips the range to the string, so a file shorter than three bytes is simply
    // unequal.
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

size_t Count(const std::string &bytes, size_t from, size_t to, char c) {
    return static_cast<size_t>(
        std::count(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(to), c));
}

std::string Num(size_t n) { return std::to_string(n); }

std::string Broken(const std::string &what, const ParseEvent &e) {
    return what + ": " + EventLine(e);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether [offset, end) ends where an item may end.
bool EndsAtLineEnd(const std::string &bytes, size_t offset, size_t end) {
    if (end == bytes.size())
        return true;
    const char c = bytes[end];
    if (c == '\0')
        return true;
    // A span has to stop before the CR of a CRLF. For "a=1\r\n" from offset 0, end 3 (the CR) is
    // accepted and end 4 (the LF) is not.
    if (c == '\n')
        return end == offset || bytes[end - 1] != '\r';
    // A CR with no LF after it is an ordinary byte and ends nothing.
    return c == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
}

std::string CheckItem(const std::string &bytes, const ParseEvent &e,
                      size_t previous_end) {
    if (!e.located)
        return Broken("an item without a location", e);
    const params_location &w = e.where;
    // The offset is tested first so that the subtraction cannot wrap, as offset + length could
    // with a wild length.
    if (w.offset > bytes.size() || w.length > bytes.size() - w.offset)
        return Broken("span past the end of the file (" + Num(bytes.size()) +
                          " bytes)",
                      e);
    if (w.length == 0)
        return Broken("empty span", e);
    // Items of one file come in order and do not overlap; touching is allowed, and the first item
    // is measured against 0.
    if (w.offset < previous_end)
        return Broken("span before the end of the previous item (" +
                          Num(previous_end) + ")",
                      e);
    const size_t end = w.offset + w.length;
    if (!EndsAtLineEnd(bytes, w.offset, end))
        return Broken("span does not end at a line end, a NUL or the end", e);
    const char first = bytes[w.offset];
    if (e.kind == ParseEvent::kSection ? first != '['
                                       : e.name.empty() || first != e.name[0])
        return Broken("span does not start with the item", e);
    const LineColumn at = LineColumnOf(bytes, w.offset);
    if (w.line != at.line || w.column != at.column)
        return Broken(
            "line and column, not " + Num(at.line) + ":" + Num(at.column), e);
    // An item that runs over several lines counts the newlines inside it: one newline in the span
    // means lines must be 2.
    const size_t lines = 1 + Count(bytes, w.offset, end, '\n');
    if (w.lines != lines)
        return Broken("lines, not " + Num(lines), e);
    if (e.kind == ParseEvent::kSection)
        return "";

    const size_t v = w.value_offset;
    if (v < w.offset || v > end)
        return Broken("value offset outside the span", e);
    // npos is the largest size_t, so finding no "=" at all fails here too.
    if (bytes.find('=', w.offset) >= v)
        return Broken("value offset before the \"=\"", e);
    const LineColumn vat = LineColumnOf(bytes, v);
    if (w.value_line != vat.line || w.value_column != vat.column)
        return Broken("value line and column, not " + Num(vat.line) + ":" +
                          Num(vat.column),
                      e);
    if (!e.value.empty()) {
        // A value that is not empty needs at least one byte inside the span, hence the test
        // against end before the byte is compared.
        if (v == end || bytes[v] != e.value[0])
            return Broken("value offset is not the value's first byte", e);
    } else if (v != end) {
        return Broken("an empty value not where its line ends", e);
    }
    return "";
}

// The file that an include's value names, as the library resolves it:
// from the including file's directory unless absolute.
std::string Resolve(const std::string &including, const std::string &value) {
    // From "conf/a.conf", "b.conf" becomes "conf/b.conf". An absolute value, or an including name
    // without a slash, leaves the value as it is.
    const size_t slash = including.rfind('/');
    if ((!value.empty() && value[0] == '/') || slash == std::string::npos)
        return value;
    return including.substr(0, slash + 1) + value;
}

} // namespace

// Lines and columns count from 1, in bytes. A byte-order mark takes no columns, so offset 3 after
// one is 1:1; an offset inside the mark gives column 0.
LineColumn LineColumnOf(const std::string &bytes, size_t offset) {
    const size_t line = 1 + Count(bytes, 0, offset, '\n');
    size_t start = 0;
    // The search starts one byte before the offset, so that an offset which is itself a newline
    // belongs to the line it ends. In "a\nb\n", offset 3 is 2:2. line > 1 ensures that offset - 1
    // does not wrap.
    if (line > 1)
        start = bytes.rfind('\n', offset - 1) + 1;
    else if (HasBom(bytes))
        start = 3;
    return {line, offset >= start ? offset - start + 1 : 0};
}

std::string CheckLocations(const FileBytes &files, const std::string &top,
                           const std::vector<ParseEvent> &events,
                           const char *include_name) {
    // The files open in the parse, outermost first, each with the items it
    // has delivered; a nested parse is known by its first item.
    struct Open {
        std::string name;
        std::vector<const ParseEvent *> items;
    };
    // The top file is open from the start and is never popped, so open.back() is valid throughout.
    std::vector<Open> open = {{top, {}}};
    std::string pending; // the file an include has just named
    bool included = false;
    std::string broken;

    const auto check_message = [&](const ParseEvent &e) -> std::string {
        const auto f = files.find(e.file);
        if (f == files.end())
            return Broken("a message about a file not parsed", e);
        if (e.line == 0)
            return e.column == 0 ? "" : Broken("a column on line 0", e);
        const std::string &bytes = f->second;
        // The offset that line and column name.
        size_t start = 0;
        for (size_t l = 1; l < e.line; ++l) {
            start = bytes.find('\n', start);
            if (start == std::string::npos)
                return Broken("a message past the file's last line", e);
            ++start;
        }
        if (e.line == 1 && HasBom(bytes))
            start = 3;
        const size_t at = start + e.column - 1;
        // Column 0 is refused before the offset computed from it is used. A newline between the
        // line's start and the offset means that the column runs into a later line; on a last line
        // without one, npos passes the test.
        if (e.column == 0 || at >= bytes.size() || bytes.find('\n', start) < at)
            return Broken("a message beyond its line", e);
        const char c = bytes[at];
        if (IsBlank(c) || c == '\n' || c == '\0')
            return Broken("a message located on no item", e);
        return "";
    };

    for (const ParseEvent &e : events) {
        switch (e.kind) {
        case ParseEvent::kMessage:
            broken = check_message(e);
            break;
        case ParseEvent::kFile:
            // A file that delivered items closes its entry; one that
            // delivered none (or could not be opened) never had one.
            included = false;
            // The depth is compared with the stack's size. With the top file and one include open
            // (size 2), depth 1 closes the include, depth 2 is a file that delivered no item and
            // so was never pushed, and depth 0 is out of order, as the include is still open.
            if (e.depth < 0 || static_cast<size_t>(e.depth) > open.size())
                broken = Broken("a file event deeper than the open files", e);
            else if (static_cast<size_t>(e.depth) + 1 == open.size()) {
                if (e.name != open.back().name)
                    broken = Broken("a file event for another file", e);
                else if (open.size() > 1)
                    open.pop_back();
            } else if (static_cast<size_t>(e.depth) != open.size())
                broken = Broken("a file event out of order", e);
            break;
        case ParseEvent::kSection:
        case ParseEvent::kParameter: {
            // The first item after an include shows whether a nested parse began. The name alone
            // cannot tell when a file includes itself, so the offset decides: after an include at
            // offset 20, an item at 20 or before comes from the nested parse, while one at 40
            // means that the include gave no items and the outer file goes on.
            if (included && e.file == pending &&
                (e.file != open.back().name || open.back().items.empty() ||
                 e.where.offset <= open.back().items.back()->where.offset))
                open.push_back({e.file, {}});
            included = false;
            // Bound only after the push_back above, which may move the elements.
            Open &in = open.back();
            if (e.file != in.name) {
                broken = Broken("an item of another file than " + in.name, e);
                break;
            }
            const auto f = files.find(e.file);
            if (f == files.end()) {
                broken = Broken("an item of a file not parsed", e);
                break;
            }
            // Each open file keeps its own items, so an outer file that resumes after an include
            // is measured against its own last item.
            const size_t previous_end = in.items.empty()
                                            ? 0
                                            : in.items.back()->where.offset +
                                                  in.items.back()->where.length;
            broken = CheckItem(f->second, e, previous_end);
            // Stores a pointer into the caller's events, which stay unchanged for the whole walk.
            in.items.push_back(&e);
            if (include_name != nullptr && e.kind == ParseEvent::kParameter &&
                e.name == include_name) {
                included = true;
                pending = Resolve(in.name, e.value);
            }
            break;
        }
        }
        if (!broken.empty())
            return broken;
    }
    return "";
}

std::string CheckReparse(const std::string &bytes, const ParseEvent &item,
                         ParseEntry entry) {
    const params_location &w = item.where;
    const size_t n = w.length;
    // A block of exactly the span's size, so that a memory checker can see a read past its end.
    std::unique_ptr<char[]> block(new char[n]);
    std::memcpy(block.get(), bytes.data() + w.offset, n);
    ParseRecorder again;
    again.options.text = block.get();
    again.options.length = n;
    again.options.name = "span";
    again.options.locations = 1;
    again.options.own_level = 1;
    again.options.level = -1; // silent: the span may not be all of a line
    // An include's span is its parameter alone: following it (a path that
    // resolves without the including file's directory) would add the
    // included file's items.
    again.options.ignore_includes = 1;
    // The count below takes every event for an item, so the other kinds are switched off.
    again.messages = false;
    again.files = false;
    again.Run(entry);
    const std::vector<ParseEvent> &got = again.Events();
    const std::string was = EventLine(item);
    if (got.size() != 1)
        return "the span alone gives " + Num(got.size()) + " items: " + was +
               "\n" + again.Trace();
    const ParseEvent &e = got[0];
    const params_location &g = e.where;
    if (e.kind != item.kind || e.name != item.name || e.value != item.value)
        return "the span alone gives another item: " + was + "\n" +
               again.Trace();
    // Offsets and lines are moved to the span's start, but columns move only on its first line.
    // For an item at 5:3, a value at 5:7 must come back as 1:5, while one at 6:2 comes back as 2:2
    // because its line begins at the same byte in both parses.
    if (g.offset != 0 || g.length != n || g.lines != w.lines ||
        (e.kind == ParseEvent::kParameter &&
         (g.value_offset != w.value_offset - w.offset ||
          g.value_line != w.value_line - w.line + 1 ||
          g.value_column != (w.value_line == w.line
                                 ? w.value_column - w.column + 1
                                 : w.value_column))))
        return "the span alone is located otherwise: " + was + "\n" +
               again.Trace();
    return "";
}

} // namespace params_test
