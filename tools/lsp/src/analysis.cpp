// SPDX-License-Identifier: MIT
#include "analysis.h"

#include <iostream>
#include <stdexcept>

#include "query.h"

namespace params_lsp {

namespace {

// A recording costs several times its text; a larger document's is made
// for each request and let go of, so that holding it open stays cheap.
constexpr std::size_t kKeptAnalysisBytes = std::size_t{16} << 20;

} // namespace

// Starts from the library's recording defaults and changes just the include setting, so a new
// client setting that affects parsing has to be carried over here.
params::options ParseOptions(const Settings &settings) {
    params::options o = params::record_options();
    o.follow_includes = settings.follow_includes;
    return o;
}

std::optional<params_cli::Schema> SchemaOf(const Document &doc,
                                           const Settings &settings) {
    std::optional<std::string> path = settings.schema;
    try {
        // A schema chosen by the client skips discovery, so a "#:schema" comment in the text is
        // then not looked at.
        if (!path)
            path = params_cli::DiscoverSchema(doc.path,
                                              std::string_view(doc.text));
    } catch (const std::exception &e) {
        // Standard output carries the protocol's frames, so the message goes to standard error.
        // The document is then analysed without a schema.
        std::cerr << "params lsp: " << e.what() << '\n';
        return std::nullopt;
    }
    if (!path)
        return std::nullopt;
    bool failed = false;
    return params_cli::SchemaFor(doc.path, path, &failed);
}

std::shared_ptr<const Analysis> AnalysisOf(Document &doc,
                                           const Settings &settings) {
    // The kept analysis is returned without comparing text or settings, so it must be cleared
    // whenever either changes.
    if (doc.analysis)
        return doc.analysis;
    auto a = std::make_shared<Analysis>();
    a->recording = params::record(params::text(doc.text, doc.path),
                                  ParseOptions(settings));
    a->schema = SchemaOf(doc, settings);
    // Above the limit the caller holds the one reference. Item pointers from the functions below
    // point into the recording, so the caller must keep the returned pointer while using them.
    if (doc.text.size() <= kKeptAnalysisBytes)
        doc.analysis = a;
    return a;
}

std::vector<const params::recorded_item *> OwnItems(const Analysis &a) {
    std::vector<const params::recorded_item *> out;
    for (const params::recorded_item &item : a.recording.items)
        if (item.where.file == 0)
            out.push_back(&item);
    return out;
}

const params::recorded_item *ItemOnLine(const Analysis &a, std::size_t line) {
    for (const params::recorded_item &item : a.recording.items) {
        if (item.where.file != 0)
            continue;
        const std::size_t first = item.where.line - 1;
        const std::size_t lines = item.where.lines == 0 ? 1 : item.where.lines;
        if (line >= first && line < first + lines)
            return &item;
        // The document's own items come in order, so none after this one can hold the line.
        if (first > line)
            break;
    }
    return nullptr;
}

std::string SectionAtLine(const Analysis &a, std::size_t line) {
    std::string current;
    for (const params::recorded_item &item : a.recording.items) {
        // Line numbers of included items belong to other files, so just an own item can end the
        // search. The comparison is strict: a header on `line` itself already counts.
        if (item.where.file == 0 && item.where.line - 1 > line)
            break;
        if (item.kind == params::item_kind::section)
            current = item.name;
    }
    return current;
}

std::vector<const params::recorded_item *> Occurrences(const Analysis &a,
                                                       std::string_view section,
                                                       std::string_view name) {
    // Both sides of each comparison are folded; the wanted names are folded once, ahead of the
    // loop.
    const std::string folded_section = params_cli::NormaliseName(section);
    const std::string folded_name = params_cli::NormaliseName(name);
    std::vector<const params::recorded_item *> out;
    for (const params::recorded_item &item : a.recording.items)
        if (item.kind == params::item_kind::parameter &&
            params_cli::SameName(params_cli::NormaliseName(item.name),
                                 folded_name, true) &&
            params_cli::SameName(
                params_cli::NormaliseName(a.recording.section_of(item)),
                folded_section, true))
            out.push_back(&item);
    return out;
}

Span NameSpan(std::string_view text, const params::recorded_item &item) {
    // Offsets are clamped to the text, so an item reaching past its end gives a shorter or empty
    // span.
    const std::size_t begin = std::min(item.where.offset, text.size());
    std::size_t end = std::min(begin + item.where.length, text.size());
    if (item.kind == params::item_kind::section) {
        // With no "]" inside the item, npos or a later bracket fails the test and the whole item
        // is the span.
        const std::size_t close = text.find(']', begin);
        return Span{begin, close < end ? close + 1 : end};
    }
    const std::size_t equals = text.find('=', begin);
    if (equals < end)
        end = equals;
    // For "port = 80" the end moves from the "=" at 5 back to 4, leaving "port".
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return Span{begin, end};
}

Span ValueSpan(std::string_view text, const params::recorded_item &item) {
    const std::size_t begin = std::min(item.where.value_offset, text.size());
    std::size_t end =
        std::min(item.where.offset + item.where.length, text.size());
    // A value offset beyond the item's end gives an empty span instead of a reversed one.
    end = std::max(begin, end);
    // Line ends are cut from the tail alone; trailing blanks and the line breaks within a
    // continued value stay.
    while (end > begin && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    return Span{begin, end};
}

} // namespace params_lsp
