/* SPDX-License-Identifier: MIT */
// The host side of params-dump: reads each file with the one recorder of a
// parse (includes followed by the library) and feeds an Output with what
// it hands on: items, messages and each file's result.
#ifndef PARAMS_DUMP_DUMP_H
#define PARAMS_DUMP_DUMP_H

#include "options.h"
#include "output.h"

namespace params_dump {

// Parses every file of `options` in turn into `out` and returns the exit
// status: 0 when each file and all it included parsed (and, with --strict,
// nothing at level 1 or below and no warning was reported); 3 when one
// could not be read or was not parsed to its end, includes too; else 1.
// Each file is read with params::record_each, so that `out` gets every
// item and message as the parse delivers it and nothing is held. Sets the
// client flag for the run and restores it after; the code page is the
// caller's. An exception that `out` throws (out of memory) ends the run
// where it arose and leaves DumpFiles once the parser has returned.
int DumpFiles(const Options &options, Output &out);

} // namespace params_dump

#endif // PARAMS_DUMP_DUMP_H
