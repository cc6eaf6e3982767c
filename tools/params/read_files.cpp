// SPDX-License-Identifier: MIT
#include "read_files.h"

#include <cstdio>

#include "parser_diagnostic.h"

namespace params_cli {

params::source QuerySource(const std::string &path) {
    return params::file(path, path == "-" ? "-" : "");
}

params::options QueryOptions(const ReadSettings &settings) {
    params::options o = params::record_options(); // skipped lines too
    o.follow_includes = settings.follow_includes;
    o.max_file_size = MaxFileSize(settings);
    return o;
}

params::recording ReadForQuery(const std::string &path,
                               const ReadSettings &settings) {
    const params::recording listing =
        params::record(QuerySource(path), QueryOptions(settings));
    ShowErrors(listing);
    return listing;
}

bool ShowError(const params::recorded_message &m,
               const params::recording &listing) {
    if (m.level > 0)
        return false;
    const auto d = params_tools::DiagnosticOf(m, listing);
    if (d)
        params_tools::PrintDiagnostic(stderr, *d);
    return d.has_value();
}

std::size_t ShowErrors(const params::recording &listing) {
    std::size_t shown = 0;
    for (const params::recorded_message &m : listing.messages)
        shown += ShowError(m, listing) ? 1 : 0;
    return shown;
}

bool ReadWhole(const params::recording &listing) { return listing.parsed(); }

} // namespace params_cli
