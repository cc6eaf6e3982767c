// SPDX-License-Identifier: MIT
// Checks on the items that a file delivered, as every consumer sees them.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checks.h"
#include "params/defaults.h"
#include "text_util.h"

namespace params_lint {

namespace {

// The parameter that names a further file: no setting, so it may come more
// than once, and before any header, where it brings in settings of its own.
constexpr std::string_view kIncludeName = PARAMS_DEFAULT_INCLUDE_NAME;

Location At(const ParsedFile &file, const Item &item) {
    return Location{file.name, item.line, item.column};
}

std::string SectionPhrase(const Item &parameter) {
    return parameter.after_header ? "in section " + Quote(parameter.section)
                                  : "before any section header";
}

void CheckDuplicateSections(const ParsedFile &file, std::vector<Problem> *out) {
    std::map<std::string, const Item *> first;
    for (const Item &item : file.items) {
        if (item.kind != Item::Kind::kSection)
            continue;
        const auto [it, is_new] = first.emplace(item.name, &item);
        if (is_new)
            continue;
        const Item &earlier = *it->second;
        AddProblem(out, rule::kDuplicateSection, At(file, item),
                   "section " + Quote(item.name) +
                       " already has a header in this file, at line " +
                       std::to_string(earlier.line) +
                       "; both are read as one section",
                   RelatedLocation{At(file, earlier), "the first header"});
    }
}

// A name set more than once in a section, across all the headers of that
// section in the file: the last value is the one a reader keeps, so each
// earlier one is reported, pointing at it.
void CheckDuplicateNames(const ParsedFile &file, std::vector<Problem> *out) {
    using Key = std::pair<std::string, std::string>; // section, name
    std::map<Key, std::vector<const Item *>> settings;
    for (const Item &item : file.items)
        if (item.kind == Item::Kind::kParameter && item.name != kIncludeName)
            settings[Key{item.after_header ? item.section : "", item.name}]
                .push_back(&item);
    for (const auto &entry : settings) {
        const std::vector<const Item *> &items = entry.second;
        const Item &last = *items.back();
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            AddProblem(out, rule::kDuplicateName, At(file, *items[i]),
                       Quote(last.name) + " is set again " +
                           SectionPhrase(last) + " at line " +
                           std::to_string(last.line) +
                           "; that value overrides this one",
                       RelatedLocation{At(file, last), "the value that wins"});
    }
}

void CheckParametersBeforeHeader(const ParsedFile &file,
                                 std::vector<Problem> *out) {
    for (const Item &item : file.items)
        if (item.kind == Item::Kind::kParameter && !item.after_header &&
            item.name != kIncludeName)
            AddProblem(out, rule::kParameterBeforeHeader, At(file, item),
                       "parameter " + Quote(item.name) +
                           " comes before any section header");
}

} // namespace

void CheckItems(const ParsedFile &file, std::vector<Problem> *out) {
    CheckDuplicateSections(file, out);
    CheckDuplicateNames(file, out);
    CheckParametersBeforeHeader(file, out);
}

} // namespace params_lint
