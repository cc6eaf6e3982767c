// SPDX-License-Identifier: MIT
// What `params get` and `params list` read: every section and parameter of
// a file (and of the files it includes) with the file and line it comes
// from, and the lookup of one name in one section.
#ifndef PARAMS_CLI_QUERY_H
#define PARAMS_CLI_QUERY_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "params/params.h"

namespace params_cli {

struct Origin {
    std::string file;
    std::size_t line = 0;
};

struct SectionEntry {
    std::string name;
    Origin origin;
};

// A parameter belongs to the section whose header came last before it, in
// the order the parser delivers them: an included file's parameters go to
// the including file's section until the included file opens one of its
// own, which then goes on after the include, as for any consumer of the
// events. Before the first header the section is "".
struct ParameterEntry {
    std::string section;
    std::string name;
    std::string value;
    Origin origin;
};

struct Listing {
    std::vector<SectionEntry> sections;
    std::vector<ParameterEntry> parameters;
    params_result result = PARAMS_PARSED;
    int error = 0; // errno, for PARAMS_CANNOT_OPEN
};

struct ReadOptions {
    bool follow_includes = true;
    std::size_t max_file_size = 0; // as in params_options
    // Every message of the parse (skipped lines and worse), for the caller
    // to show; null drops them.
    std::function<void(const params_message &)> on_message;
};

// Reads `path` ("-" for standard input) whole.
Listing ReadListing(const std::string &path, const ReadOptions &options);

// A name as the parser leaves it: each run of blanks one space, none at
// either end.
std::string NormaliseName(std::string_view name);

// Whether two normalised names are the same, byte for byte or ignoring
// ASCII case.
bool SameName(std::string_view a, std::string_view b, bool ignore_case);

// The parameters called `name` in sections called `section` (both
// normalised first), in file order.
std::vector<const ParameterEntry *> Lookup(const Listing &listing,
                                           std::string_view section,
                                           std::string_view name,
                                           bool ignore_case);

} // namespace params_cli

#endif // PARAMS_CLI_QUERY_H
