// SPDX-License-Identifier: MIT
// The whole of params-dump behind main(), so that tests can run it in a
// process of their own.
#ifndef PARAMS_DUMP_TOOL_H
#define PARAMS_DUMP_TOOL_H

namespace params_dump {

// Reads the command line, parses the files and prints; returns the exit
// status. Running out of memory anywhere is "params-dump: error: out of
// memory" on standard error (without "error: " under
// --message-format=header) and status 1.
int RunTool(int argc, char **argv);

} // namespace params_dump

#endif // PARAMS_DUMP_TOOL_H
