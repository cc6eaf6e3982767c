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

} // namespace params_cli
