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

struct ReadOptions {
    bool follow_includes = true;
    std::size_t max_file_size = 0; // as in params_options
};

// Reads `path` ("-" for standard input) whole: every section and
// parameter of the file and of the files it includes, each with its file
// and line. A parameter belongs to the section whose header came last
// before it, in the order the parser delivers them (an included file's
// parameters go to the including file's section until the included file
// opens one of its own, which then goes on after the include, as for any
// consumer of the events); before the first header the section is "".
params::recording ReadListing(const std::string &path,
                              const ReadOptions &options);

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
