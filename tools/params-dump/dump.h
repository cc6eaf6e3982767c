/* SPDX-License-Identifier: MIT */
// The host side of params-dump: runs pm_process over each file, follows
// includes, captures the log, and feeds an Output.
#ifndef PARAMS_DUMP_DUMP_H
#define PARAMS_DUMP_DUMP_H

#include "options.h"
#include "output.h"

namespace params_dump {

// Parses every file of `options` in turn into `out` and returns the exit
// status: 0 when each file and all it included parsed (and, with --strict,
// nothing at level 1 or below and no warning was reported), 1 otherwise.
// Sets the host layer (debug level, client flag, log sink, loader, maximum
// file size) for the run and restores it after; the code page is the
// caller's. An exception that `out` throws (out of memory) ends the run
// where it arose and leaves DumpFiles once the parser has returned.
int DumpFiles(const Options &options, Output &out);

} // namespace params_dump

#endif // PARAMS_DUMP_DUMP_H
