// SPDX-License-Identifier: MIT
// Reading the files that get, list and the editors' refusals read, and
// their errors on standard error in the tools' diagnostic form.
#ifndef PARAMS_CLI_READ_FILES_H
#define PARAMS_CLI_READ_FILES_H

#include <cstddef>
#include <string>

#include "command.h"
#include "query.h"

namespace params_cli {

// The parse's errors (level 0) on standard error, each as the lint words
// it: FILE:LINE:COLUMN: error: TEXT [rule]. Skipped lines are
// `params lint`'s to tell. Returns how many it showed.
std::size_t ShowErrors(const params::recording &listing);

// The same for one message of a recording; whether it was shown.
bool ShowError(const params::recorded_message &m,
               const params::recording &listing);

// What a reader that streams (get, list) does with one event: shows it
// when it is an error, and returns the item when it is one (null else).
// A file whose parse a NUL byte ended, with success, is shown as the lint's
// nul-byte warning, and sets *cut_short: the lines after that byte, which
// the parse never read, may hold what was asked for.
const params::recorded_item *ItemOrShowError(const params::recording &r,
                                             const params::record_event &e,
                                             bool *cut_short);

// How get and list read `path`, as a source and the options of the parse.
params::source QuerySource(const std::string &path);
params::options QueryOptions(const ReadSettings &settings);

} // namespace params_cli

#endif // PARAMS_CLI_READ_FILES_H
