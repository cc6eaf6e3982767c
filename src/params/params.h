/* SPDX-License-Identifier: MIT */
/*
 * params: a parser for sectioned configuration files.
 *
 *   [section]          a section header
 *   name = value       a parameter
 *   # or ; ...         a comment line
 *   long = a \         a final backslash continues a line
 *          b
 *
 * pm_process() loads a file whole, walks it line by line and hands every
 * section name and every name/value pair, in file order, to the caller's
 * callbacks. Malformed lines are reported through the host layer's debug
 * log (see <host/debug.h>).
 *
 * Usable from C and C++. The library never prints by itself except through
 * the log, never aborts, and lets no exception escape.
 */
#ifndef PARAMS_PARAMS_H
#define PARAMS_PARAMS_H

#include <stddef.h>

#include "params/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Called once for each section header with the section's name: blanks
 * around it removed, every inner run of blanks turned into one space, and
 * passed through the host's _unix_to_dos hook. Return 0 to stop the parse,
 * anything else to go on.
 */
typedef int (*SectionCallback)(char *name);

/*
 * Called once for each parameter line with its name (blanks normalised as
 * for sections) and its value (leading and trailing blanks removed, carriage
 * returns dropped, continuation lines joined). Return 0 to stop the parse,
 * anything else to go on.
 */
typedef int (*ParameterCallback)(char *name, char *value);

/*
 * Parse the configuration file `fname`, calling `sfunc` for each section
 * header and `pfunc` for each parameter, in file order. Neither callback
 * may be null.
 *
 * Returns 1 when the file was opened and read to its end, 0 when it could
 * not be opened, a line was fatally malformed, memory ran out, or a callback
 * returned 0. Every problem is reported through the debug log.
 *
 * Lifetime of the strings handed to the callbacks: they point into one
 * line buffer shared by the whole parse. They stay valid while the callback
 * runs, and only until it returns or starts a nested pm_process(), which
 * overwrites the buffer and may move it. Copy what you want to keep.
 *
 * Nesting: a callback may call pm_process() for another file (an include);
 * the nested parse delivers that file's events before the outer file's next
 * line is read, and returns its own result to the callback.
 *
 * Threads: each thread has its own parse state, so different threads may
 * parse at the same time. The host layer's settings (debug level, client
 * flag, code page, hooks, log sink, allocator, loader) are process-wide:
 * set them before starting parses on several threads.
 */
PARAMS_API int pm_process(const char *fname, SectionCallback sfunc,
                          ParameterCallback pfunc);

/*
 * Where the last pm_process() call that returned on this thread stopped.
 * A NUL byte where a line starts (or inside a comment) ends a parse with
 * success, as the end of the file would: the lines after it are never
 * read, though a person reading the file sees them. A tool can warn of it.
 */
typedef struct params_stop {
    int at_nul;    /* 1 when a NUL byte ended the parse before the end */
    size_t offset; /* that NUL byte's offset in the file; else its length */
    size_t line;   /* the line the NUL byte is on, counted from 1 */
    size_t length; /* the file's length in bytes */
} params_stop;

/* Fills *stop for the last call on this thread (a nested call counts when
 * it returns, so ask right after the call of interest). Returns 0, leaving
 * *stop alone, when that call could not open its file. */
PARAMS_API int params_last_stop(params_stop *stop);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_PARAMS_H */
