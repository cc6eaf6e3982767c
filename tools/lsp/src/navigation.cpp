// SPDX-License-Identifier: MIT
// Go to definition (an include's value opens its file; a name goes to the
// occurrence that is in effect, the last one read) and find references
// (every occurrence of the name, or every header of the section, in the
// file and its includes).
#include "lsp_features.h"
#include "query.h"

namespace params_lsp {

namespace {

bool IsInclude(const params::recorded_item &item) {
    return item.kind == params::item_kind::parameter &&
           params_cli::SameName(item.name, PARAMS_DEFAULT_INCLUDE_NAME, true);
}

// The items the one under the cursor stands for: the occurrences of its
// name in its section, or the headers of its section.
std::vector<const params::recorded_item *>
Related(const Analysis &a, const params::recorded_item &item) {
    if (item.kind == params::item_kind::parameter)
        return Occurrences(
            a, params_cli::NormaliseName(a.recording.section_of(item)),
            params_cli::NormaliseName(item.name));
    std::vector<const params::recorded_item *> out;
    for (const params::recorded_item &other : a.recording.items)
        if (other.kind == params::item_kind::section &&
            params_cli::SameName(other.name, item.name, true))
            out.push_back(&other);
    return out;
}

json Locations(FileTexts &files,
               const std::vector<const params::recorded_item *> &items,
               Encoding e) {
    json out = json::array();
    for (const params::recorded_item *item : items)
        out.push_back(files.Location(
            *item, NameSpan(files.Text(item->where.file), *item), e));
    return out;
}

} // namespace

json Definition(Document &doc, const Settings &settings, const json &params) {
    const Position at = PositionParam(params);
    const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
    const params::recorded_item *item = ItemOnLine(*a, at.line);
    if (item == nullptr)
        return nullptr;
    const std::size_t cursor =
        doc.lines.Offset(doc.text, at, settings.encoding);
    if (IsInclude(*item) && cursor >= ValueSpan(doc.text, *item).begin) {
        const auto index =
            static_cast<std::size_t>(item - a->recording.items.data());
        for (const params::recorded_file &f : a->recording.files)
            if (f.include_item == index)
                return {{"uri", UriOfPath(f.name)},
                        {"range", RangeJson(Position{}, Position{})}};
        return nullptr;
    }
    const auto related = Related(*a, *item);
    if (related.empty())
        return nullptr;
    FileTexts files(doc, a->recording);
    // A section has no one occurrence in effect: all its headers.
    if (item->kind == params::item_kind::section)
        return Locations(files, related, settings.encoding);
    const params::recorded_item &last = *related.back();
    return files.Location(last, NameSpan(files.Text(last.where.file), last),
                          settings.encoding);
}

json References(Document &doc, const Settings &settings, const json &params) {
    const Position at = PositionParam(params);
    const std::shared_ptr<const Analysis> a = AnalysisOf(doc, settings);
    const params::recorded_item *item = ItemOnLine(*a, at.line);
    if (item == nullptr)
        return nullptr;
    FileTexts files(doc, a->recording);
    return Locations(files, Related(*a, *item), settings.encoding);
}

} // namespace params_lsp
