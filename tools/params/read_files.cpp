// SPDX-License-Identifier: MIT
#include "read_files.h"

#include <cstdio>

#include "parser_diagnostic.h"

namespace params_cli {

params::recording ReadForQuery(const std::string &path,
                               const ReadSettings &settings) {
    ReadOptions options;
    options.follow_includes = settings.follow_includes;
    options.max_file_size = MaxFileSize(settings);
    const params::recording listing = ReadListing(path, options);
    ShowErrors(listing);
    return listing;
}

std::size_t ShowErrors(const params::recording &listing) {
    std::size_t shown = 0;
    for (const params::recorded_message &m : listing.messages)
        if (m.level <= 0)
            if (const auto d = params_tools::DiagnosticOf(m, listing)) {
                params_tools::PrintDiagnostic(stderr, *d);
                ++shown;
            }
    return shown;
}

bool ReadWhole(const params::recording &listing) { return listing.parsed(); }

} // namespace params_cli
