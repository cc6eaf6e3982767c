// SPDX-License-Identifier: MIT
// The exit statuses of the params command's subcommands and of
// params-dump, the one table that docs/params.md documents.
#ifndef PARAMS_TOOLS_EXIT_STATUS_H
#define PARAMS_TOOLS_EXIT_STATUS_H

namespace params_cli {

// As git config has them: a query that finds nothing is not an error of
// the command's, and a file that cannot be read is told apart from a file
// that reads but has problems.
enum ExitStatus {
    kExitFound = 0,      // found (get), listed (list), clean (lint), parsed
                         // (dump), done (set, unset, remove-section)
    kExitNotFound = 1,   // nothing found (get, unset, remove-section),
                         // problems found (lint, dump --strict)
    kExitUsage = 2,      // a bad command line
    kExitUnreadable = 3, // a file could not be read or parsed to its end
    kExitRefused = 4,    // an edit refused, or the file not written: it
                         // is as it was
};

} // namespace params_cli

#endif // PARAMS_TOOLS_EXIT_STATUS_H
