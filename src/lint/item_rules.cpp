// SPDX-License-Identifier: MIT
// Checks on the items that a file delivered, as every consumer sees them.
#include <cstddef>
#include <deque>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::unordered_map<std::string_view, const recorded_item *> first;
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

// The last setting of each name, one table for each section name (all the
// headers of a section share it): parameters come in runs under one header,
// so the table in use stays in the cache, and the section's name is looked
// up once a header rather than once a parameter.
class SettingsBySection {
  public:
    using Names =
        std::pmr::unordered_map<std::string_view, const recorded_item *>;

    explicit SettingsBySection(const recording &all) : all_(all) {}

    Names &Of(const recorded_item &parameter) {
        if (!last_header_ || parameter.section != *last_header_) {
            last_header_ = parameter.section;
            const auto [it, is_new] =
                number_.emplace(all_.section_of(parameter), tables_.size());
            if (is_new)
                tables_.emplace_back(&arena_);
            last_ = &tables_[it->second];
        }
        return *last_;
    }

  private:
    const recording &all_;
    // The tables' nodes, one after the other and freed at once.
    std::pmr::monotonic_buffer_resource arena_;
    std::unordered_map<std::string_view, std::size_t> number_;
    std::deque<Names> tables_; // by number; a deque keeps them in place
    std::optional<std::size_t> last_header_; // npos: before any header
    Names *last_ = nullptr;
};

bool IsSetting(const recorded_item &item) {
    return item.kind == item_kind::parameter && item.name != kIncludeName;
}

// A name set more than once in a section, across all the headers of that
// section in the file: the last value is the one a reader keeps, so each
// earlier one is reported, pointing at it, in file order.
void CheckDuplicateNames(const FileView &file, Findings *out) {
    SettingsBySection last(file.all);
    // Each setting with its entry in its section's table, so that its name
    // is looked up once.
    std::vector<std::pair<const recorded_item *, const recorded_item **>>
        settings;
    settings.reserve(file.items.size());
    for (const recorded_item &item : file.items) {
        if (!IsSetting(item))
            continue;
        const recorded_item *&entry = last.Of(item)[item.name];
        entry = &item;
        settings.emplace_back(&item, &entry);
    }
    for (const auto &[item, entry] : settings) {
        const recorded_item &winner = **entry;
        if (item != &winner)
            Add(out, RuleId::kDuplicateName, At(file, *item),
                Quote(winner.name) + " is set again " +
                    SectionPhrase(file, winner) + " at line " +
                    Decimal(winner.where.line) +
                    "; that value overrides this one",
                Related{At(file, winner), "the value that wins"});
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
