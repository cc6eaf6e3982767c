// SPDX-License-Identifier: MIT
// Checks on the items that a file delivered, as every consumer sees them.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lint/checks.h"
#include "lint/text_util.h"
#include "params/defaults.h"

namespace params {
namespace lint_engine {

namespace {

// The parameter that names a further file: no setting, so it may come more
// than once, and before any header, where it brings in settings of its own.
constexpr std::string_view kIncludeName = PARAMS_DEFAULT_INCLUDE_NAME;

Place At(const FileView &file, const recorded_item &item) {
    return file.At(item.where.line, item.where.column);
}

bool AfterHeader(const recorded_item &item) {
    return item.section != std::string::npos;
}

std::string SectionPhrase(const FileView &file,
                          const recorded_item &parameter) {
    return AfterHeader(parameter)
               ? "in section " + Quote(file.all.section_of(parameter))
               : "before any section header";
}

void CheckDuplicateSections(const FileView &file, Findings *out) {
    std::map<std::string_view, const recorded_item *> first;
    for (const recorded_item &item : file.items) {
        if (item.kind != item_kind::section)
            continue;
        const auto [it, is_new] = first.emplace(item.name, &item);
        if (is_new)
            continue;
        const recorded_item &earlier = *it->second;
        Add(out, RuleId::kDuplicateSection, At(file, item),
            "section " + Quote(item.name) +
                " already has a header in this file, at line " +
                Decimal(earlier.where.line) + "; both are read as one section",
            Related{At(file, earlier), "the first header"});
    }
}

// A name set more than once in a section, across all the headers of that
// section in the file: the last value is the one a reader keeps, so each
// earlier one is reported, pointing at it.
void CheckDuplicateNames(const FileView &file, Findings *out) {
    // section, name
    using Key = std::pair<std::string_view, std::string_view>;
    std::map<Key, std::vector<const recorded_item *>> settings;
    for (const recorded_item &item : file.items)
        if (item.kind == item_kind::parameter && item.name != kIncludeName)
            settings[Key{file.all.section_of(item), item.name}].push_back(
                &item);
    for (const auto &entry : settings) {
        const std::vector<const recorded_item *> &items = entry.second;
        const recorded_item &last = *items.back();
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            Add(out, RuleId::kDuplicateName, At(file, *items[i]),
                Quote(last.name) + " is set again " +
                    SectionPhrase(file, last) + " at line " +
                    Decimal(last.where.line) +
                    "; that value overrides this one",
                Related{At(file, last), "the value that wins"});
    }
}

void CheckParametersBeforeHeader(const FileView &file, Findings *out) {
    for (const recorded_item &item : file.items)
        if (item.kind == item_kind::parameter && !AfterHeader(item) &&
            item.name != kIncludeName)
            Add(out, RuleId::kParameterBeforeHeader, At(file, item),
                "parameter " + Quote(item.name) +
                    " comes before any section header");
}

} // namespace

void CheckItems(const FileView &file, Findings *out) {
    CheckDuplicateSections(file, out);
    CheckDuplicateNames(file, out);
    CheckParametersBeforeHeader(file, out);
}

} // namespace lint_engine
} // namespace params
