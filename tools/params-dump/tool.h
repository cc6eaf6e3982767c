// SPDX-License-Identifier: MIT
// The whole of params-dump behind main(), so that tests can run it in a
// process of their own, and its run once a command line has been read,
// for the params command's dump subcommand.
#ifndef PARAMS_DUMP_TOOL_H
#define PARAMS_DUMP_TOOL_H

#include "options.h"

namespace params_dump {

// Reads the command line, parses the files and prints; returns the exit
// status (tools/common/exit_status.h). Running out of memory anywhere is
// "params-dump: error: out of memory" on standard error (without
// "error: " under --message-format=header) and status 3: the files
// could not be read.
int RunTool(int argc, char **argv);

// The same, for a command line that has been read into `options`.
int RunDump(const Options &options);

} // namespace params_dump

#endif // PARAMS_DUMP_TOOL_H
