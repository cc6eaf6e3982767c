// SPDX-License-Identifier: MIT
// The outline (sections with their parameters as children) and folding
// ranges (sections, continued values, blocks of comment lines).
#include "lsp_features.h"

namespace params_lsp {

namespace {

// Turns the recorded items of an analysed document into two protocol answers, a symbol tree and a
// list of folding ranges. Both walk the items of OwnItems in order and rely on that order: a
// parameter belongs to the section last seen, and a section's fold is closed when the next header
// arrives or the items run out. Item lines count from 1 in the library's way, so the folding code
// converts them to protocol lines before use, while the symbols go through byte offsets instead.
enum SymbolKind { kNamespace = 3, kProperty = 7 };

// The last line (from 0) of an item.
std::size_t LastLine(const params::recorded_item &item) {
    return item.where.line - 1 +
           (item.where.lines > 0 ? item.where.lines - 1 : 0);
}

json Symbol(const Document &doc, const params::recorded_item &item,
            Encoding e) {
    const Span name = NameSpan(doc.text, item);
    // Clamped, so that an item whose length reaches past the text still gives a range inside it.
    const std::size_t end =
        std::min(item.where.offset + item.where.length, doc.text.size());
    const bool section = item.kind == params::item_kind::section;
    std::string label = section ? "[" + item.name + "]" : item.name;
    json s = {{"name", label},
              {"kind", section ? kNamespace : kProperty},
              {"range", RangeOfBytes(doc, item.where.offset, end, e)},
              {"selectionRange", RangeOfBytes(doc, name.begin, name.end, e)}};
    // A section starts with an empty array, not a missing key, so one without parameters still has
    // its children list.
    if (!section)
        s["detail"] = item.value;
    else
        s["children"] = json::array();
    return s;
}

// A blank line has no first character and counts as no comment, so it splits a block of comments
// in two.
bool IsComment(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos &&
           (line[first] == '#' || line[first] == ';');
}

} // namespace

json DocumentSymbols(Document &doc, const Settings &settings) {
    const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
    json out = json::array();
    // Points into out, whose push_back may move the elements. It stays valid because it is set
    // again right after each section is added, and the other push_back into out runs only while it
    // is null.
    json *section = nullptr;
    for (const params::recorded_item *item : OwnItems(*a)) {
        json s = Symbol(doc, *item, settings.encoding);
        if (item->kind == params::item_kind::section) {
            out.push_back(std::move(s));
            // Parameters that follow widen this section's range to their own end; that end is read
            // before the symbol is moved into the children.
            section = &out.back();
        } else if (section != nullptr) {
            (*section)["range"]["end"] = s["range"]["end"];
            (*section)["children"].push_back(std::move(s));
        } else {
            out.push_back(std::move(s));
        }
    }
    return out;
}

json FoldingRanges(Document &doc, const Settings &settings) {
    const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
    json out = json::array();
    const auto add = [&](std::size_t from, std::size_t to, const char *kind) {
        // A fold needs at least two lines, so a section with a header alone yields nothing.
        if (to <= from)
            return;
        json r = {{"startLine", from}, {"endLine", to}};
        if (kind != nullptr)
            r["kind"] = kind;
        out.push_back(std::move(r));
    };
    // Items count lines as the library does; a lone CR is a protocol line.
    const auto protocol_line = [&](std::size_t library_line) {
        return doc.lines
            .FromPlace(doc.text, library_line + 1, 1, settings.encoding)
            .line;
    };
    const std::vector<const params::recorded_item *> items = OwnItems(*a);
    std::optional<std::size_t> header;
    std::size_t last = 0;
    for (const params::recorded_item *item : items) {
        if (item->kind == params::item_kind::section) {
            // Here last still belongs to the previous section's final item, as it is updated only
            // at the end of each turn.
            if (header)
                add(*header, last, "region");
            header = protocol_line(item->where.line - 1);
        } else if (item->where.lines > 1) {
            add(protocol_line(item->where.line - 1),
                protocol_line(LastLine(*item)), nullptr);
        }
        last = protocol_line(LastLine(*item));
    }
    if (header)
        add(*header, last, "region");
    std::optional<std::size_t> comments;
    // Runs one step past the last line, where comment is false, so that a block reaching the end
    // of the text is closed too.
    for (std::size_t line = 0; line <= doc.lines.Count(); ++line) {
        const bool comment = line < doc.lines.Count() &&
                             IsComment(doc.lines.Line(doc.text, line));
        if (comment && !comments)
            comments = line;
        if (!comment && comments) {
            add(*comments, line - 1, "comment");
            comments.reset();
        }
    }
    return out;
}

} // namespace params_lsp
