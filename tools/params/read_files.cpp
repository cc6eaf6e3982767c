// SPDX-License-Identifier: MIT
#include "read_files.h"

#include <cstdio>

#include "parser_diagnostic.h"

namespace params_cli {

// Sets up how files are parsed and turns what a parse records into diagnostics on standard error.
// ItemOrShowError takes one event as it arrives, while ShowErrors walks the messages of a
// recording; both leave the choice of what to show to ShowError.
params::source QuerySource(const std::string &path) {
    return params::file(path, path == "-" ? "-" : "");
}

params::options QueryOptions(const ReadSettings &settings) {
    params::options o = params::record_options(); // skipped lines too
    o.follow_includes = settings.follow_includes;
    o.max_file_size = MaxFileSize(settings);
    return o;
}

bool ShowError(const params::recorded_message &m,
               const params::recording &listing) {
    if (m.level > 0)
        return false;
    const auto d = params_tools::DiagnosticOf(m, listing);
    // A level 0 message may still yield no diagnostic; it is then neither printed nor counted.
    if (d)
        params_tools::PrintDiagnostic(stderr, *d);
    return d.has_value();
}

const params::recorded_item *ItemOrShowError(const params::recording &r,
                                             const params::record_event &e,
                                             bool *cut_short) {
    if (e.what == params::record_event::kind::message)
        ShowError(r.messages[e.index], r);
    if (e.what == params::record_event::kind::file_end &&
        r.files[e.index].stop.at_nul != 0) {
        // The last argument is the number of bytes after the one at the stop: length 100 and
        // offset 40 give 59. *cut_short is set but never cleared here, so one flag can serve
        // several files.
        const params::recorded_file &f = r.files[e.index];
        params_tools::PrintDiagnostic(
            stderr,
            params_tools::NulByteEnded(f.name, f.stop.line,
                                       f.stop.length - f.stop.offset - 1));
        *cut_short = true;
    }
    return e.what == params::record_event::kind::item ? &r.items[e.index]
                                                      : nullptr;
}

std::size_t ShowErrors(const params::recording &listing) {
    std::size_t shown = 0;
    for (const params::recorded_message &m : listing.messages)
        shown += ShowError(m, listing) ? 1 : 0;
    return shown;
}

} // namespace params_cli
