// SPDX-License-Identifier: MIT
#include "query.h"

#include "params/document.hpp"
#include "params/record.hpp"

namespace params_cli {

Origin OriginOf(const params::recording &r, const params::recorded_item &item) {
    return Origin{r.file_of(item.where).name, item.where.line};
}

// The document layer folds and compares names as get must: one rule.
std::string NormaliseName(std::string_view name) {
    return params::detail::fold_blanks(name);
}

bool SameName(std::string_view a, std::string_view b, bool ignore_case) {
    return ignore_case ? params::detail::equals_ignoring_case(a, b) : a == b;
}

std::vector<const params::recorded_item *>
Lookup(const params::recording &listing, std::string_view section,
       std::string_view name, bool ignore_case) {
    const std::string want_section = NormaliseName(section);
    const std::string want_name = NormaliseName(name);
    std::vector<const params::recorded_item *> found;
    for (const params::recorded_item &p : listing.items)
        if (p.kind == params::item_kind::parameter &&
            SameName(listing.section_of(p), want_section, ignore_case) &&
            SameName(p.name, want_name, ignore_case))
            found.push_back(&p);
    return found;
}

} // namespace params_cli
