// SPDX-License-Identifier: MIT
// Reading the files that get and list query, and their errors on standard
// error in the gcc form.
#ifndef PARAMS_CLI_READ_FILES_H
#define PARAMS_CLI_READ_FILES_H

#include <cstddef>
#include <string>

#include "command.h"
#include "query.h"

namespace params_cli {

// Reads `path` as `settings` say. The parse's errors (level 0) go to
// standard error as FILE:LINE:COLUMN: error: TEXT; skipped lines are
// `params lint`'s to tell.
params::recording ReadForQuery(const std::string &path,
                               const ReadSettings &settings);

// Whether `listing` was read to its end (includes too).
bool ReadWhole(const params::recording &listing);

// A byte string escaped for one field of a line: a backslash, tab,
// newline and carriage return as \\ \t \n \r, other control bytes as
// \xHH; every other byte as it is.
std::string EscapeField(const std::string &bytes);

} // namespace params_cli

#endif // PARAMS_CLI_READ_FILES_H
