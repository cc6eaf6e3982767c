// SPDX-License-Identifier: MIT
// Formatting through `params fmt`'s layout: the document formatted whole,
// then given back as edits of the lines that change (dtl's shortest edit
// script), so that the client keeps its cursor and marks; a range
// formatting keeps the edits that touch the range.
#include <dtl/dtl.hpp>
#include <iostream>
#include <vector>

#include "format_layout.h"
#include "lsp_features.h"

namespace params_lsp {

namespace {

using Lines = std::vector<std::string_view>;

// Each line with its line end.
Lines SplitLines(std::string_view text) {
    Lines out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::size_t n =
            nl == std::string_view::npos ? text.size() : nl + 1;
        out.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

// A run of old lines [first, first + count) replaced by new ones.
struct Hunk {
    std::size_t first = 0;
    std::size_t count = 0;
    std::string text;
};

std::vector<Hunk> Hunks(const Lines &a, const Lines &b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const Lines middle_a(a.begin() + head, a.end() - tail);
    const Lines middle_b(b.begin() + head, b.end() - tail);
    std::vector<Hunk> hunks;
    if (middle_a.empty() && middle_b.empty())
        return hunks;
    dtl::Diff<std::string_view, Lines> diff(middle_a, middle_b);
    diff.compose();
    std::size_t old_line = head; // the next old line not yet passed
    Hunk *open = nullptr;
    for (const auto &step : diff.getSes().getSequence()) {
        const dtl::elemInfo &info = step.second;
        if (info.type == dtl::SES_COMMON) {
            open = nullptr;
            old_line = head + static_cast<std::size_t>(info.beforeIdx);
            continue;
        }
        if (open == nullptr) {
            hunks.push_back(Hunk{old_line, 0, {}});
            open = &hunks.back();
        }
        if (info.type == dtl::SES_DELETE) {
            ++open->count;
            old_line = head + static_cast<std::size_t>(info.beforeIdx);
        } else {
            open->text.append(step.first);
        }
    }
    return hunks;
}

json Edit(const Document &doc, const Hunk &h, Encoding e) {
    const std::size_t begin = doc.lines.LibraryStart(h.first);
    const std::size_t end = h.first + h.count >= doc.lines.LibraryCount()
                                ? doc.text.size()
                                : doc.lines.LibraryStart(h.first + h.count);
    return {{"range", RangeOfBytes(doc, begin, end, e)}, {"newText", h.text}};
}

// The edits that format the document, those of lines [from, to] alone
// when a range is given; null when it cannot be formatted.
json FormatEdits(const Document &doc, Encoding e, std::size_t from,
                 std::size_t to) {
    const params_cli::Formatted f =
        params_cli::FormatLayout(doc.text, params_cli::LayoutStyle{});
    if (!f.refusal.empty()) {
        std::cerr << "params lsp: " << doc.path << ":" << f.line
                  << ": not formatted, as " << f.refusal << '\n';
        return nullptr;
    }
    json edits = json::array();
    if (f.text == doc.text)
        return edits;
    for (const Hunk &h : Hunks(SplitLines(doc.text), SplitLines(f.text)))
        if (h.first <= to && h.first + (h.count > 0 ? h.count - 1 : 0) >= from)
            edits.push_back(Edit(doc, h, e));
    return edits;
}

} // namespace

json Formatting(Document &doc, const Settings &settings, const json &) {
    return FormatEdits(doc, settings.encoding, 0, SIZE_MAX);
}

json RangeFormatting(Document &doc, const Settings &settings,
                     const json &params) {
    const json &range = params.at("range");
    return FormatEdits(doc, settings.encoding,
                       range.at("start").at("line").get<std::size_t>(),
                       range.at("end").at("line").get<std::size_t>());
}

} // namespace params_lsp
