// SPDX-License-Identifier: MIT
// What `params get` and `params list` share about the items they read:
// where an item comes from, and names folded and compared as get must.
#ifndef PARAMS_CLI_QUERY_H
#define PARAMS_CLI_QUERY_H

#include <cstddef>
#include <string>
#include <string_view>

#include "params/record.hpp"

namespace params_cli {

// Where an item comes from: its file's name and its line.
struct Origin {
    std::string_view file;
    std::size_t line = 0;
};

Origin OriginOf(const params::recording &r, const params::recorded_item &item);

// A name as the parser leaves it: each run of blanks one space, none at
// either end.
std::string NormaliseName(std::string_view name);

// Whether two normalised names are the same, byte for byte or ignoring
// ASCII case.
bool SameName(std::string_view a, std::string_view b, bool ignore_case);

} // namespace params_cli

#endif // PARAMS_CLI_QUERY_H
