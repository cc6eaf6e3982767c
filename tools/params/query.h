// SPDX-License-Identifier: MIT
// What `params get` and `params list` read: every section and parameter of
// a file (and of the files it includes) with the file and line it comes
// from, and the lookup of one name in one section.
#ifndef PARAMS_CLI_QUERY_H
#define PARAMS_CLI_QUERY_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The parameters called `name` in sections called `section` (both
// normalised first), in file order.
std::vector<const params::recorded_item *>
Lookup(const params::recording &listing, std::string_view section,
       std::string_view name, bool ignore_case);

} // namespace params_cli

#endif // PARAMS_CLI_QUERY_H
