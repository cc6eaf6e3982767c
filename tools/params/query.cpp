// SPDX-License-Identifier: MIT
#include "query.h"

#include <cstdio>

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

nlohmann::json ParameterJson(const Origin *origin, std::string_view section,
                             std::string_view name, std::string_view value) {
    nlohmann::json entry{{"file", nullptr}, {"line", nullptr}};
    if (origin != nullptr) {
        entry["file"] = origin->file;
        entry["line"] = origin->line;
    }
    entry["section"] = section;
    entry["name"] = name;
    entry["value"] = value;
    return entry;
}

void JsonArrayWriter::Add(const nlohmann::json &element) {
    // Inside the array each of the element's lines is indented once more;
    // no line break is inside a JSON string, which escapes it.
    std::string text =
        element.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out = empty_ ? "[\n  " : ",\n  ";
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out += "  ";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    empty_ = false;
}

void JsonArrayWriter::Finish() {
    std::fputs(empty_ ? "[]\n" : "\n]\n", stdout);
}

} // namespace params_cli
