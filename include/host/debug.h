/* SPDX-License-Identifier: MIT */
/*
 * The debug log: levels, the two calls a message is raised with, and the
 * sink that receives each finished message.
 *
 * A message is raised in three steps, which PARAMS_DEBUG() performs:
 *   1. if DEBUGLEVEL_CLASS[0] is below the message's level, stop; none of
 *      the message's arguments is evaluated;
 *   2. dbghdr(level, file, function, line); a result of 0 stops here;
 *   3. dbgtext(format, ...) formats the text, printf-style, and hands the
 *      whole message to the sink.
 *
 * The default sink writes each message to standard error as a header line
 * followed by the text exactly as formatted:
 *
 *   [LEVEL] FILE:FUNCTION(LINE)
 *   TEXT
 *
 * for example
 *
 *   [0] params:Section(212)
 *   params:Section() - Empty section name in configuration file.
 *
 * A text that does not end in a newline gets one, so the next header starts
 * on a line of its own. A host program (or a test) installs its own sink with
 * params_set_log_sink().
 */
#ifndef PARAMS_HOST_DEBUG_H
#define PARAMS_HOST_DEBUG_H

#include "base/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Number of entries in the table of debug levels. */
#define PARAMS_DEBUG_CLASSES 16

/*
 * The table of debug levels. Entry 0 is the overall level, read afresh for
 * every message; the others are free for the host's own classes. Default 0:
 * only problems that stop a parse are shown.
 */
PARAMS_API extern int DEBUGLEVEL_CLASS[PARAMS_DEBUG_CLASSES] PARAMS_LINK_NAME(
    params_DEBUGLEVEL_CLASS);

/* Starts a message; nonzero means it is to be written. */
PARAMS_API int dbghdr(int level, const char *file, const char *func, int line)
    PARAMS_LINK_NAME(params_dbghdr);

/* Formats the text of the message that dbghdr() started and sends it to the
 * sink. Returns 1 when a message was written. */
PARAMS_API int dbgtext(const char *format, ...) PARAMS_LINK_NAME(params_dbgtext)
    PARAMS_PRINTF(1, 2);

/* Raise a message: PARAMS_DEBUG(1, ("%s x\n", prefix)). */
#define PARAMS_DEBUG(level, body) PARAMS_DEBUG_AS(__func__, level, body)

/* The same, naming the reporting function explicitly (for a helper that
 * reports on behalf of the function it serves). */
#define PARAMS_DEBUG_AS(func, level, body)                                     \
    ((void)(DEBUGLEVEL_CLASS[0] >= (level) &&                                  \
            dbghdr((level), PARAMS_SOURCE_NAME, (func), __LINE__) &&           \
            (dbgtext body)))

#ifndef PARAMS_SOURCE_NAME
#define PARAMS_SOURCE_NAME __FILE__
#endif

/*
 * A sink receives each finished message: its level, where it was raised,
 * and its complete formatted text (NUL-terminated). `user` is the pointer
 * given to params_set_log_sink().
 */
typedef void (*params_log_sink)(void *user, int level, const char *file,
                                const char *func, int line, const char *text);

/* Installs `sink` (null restores the default standard-error sink). Set it
 * before any parse starts, never while parses run. The sink is called on the
 * thread that raised the message; when several threads parse at once it is
 * called from each of them, possibly at the same time, and must be safe for
 * that itself (the default sink writes each message with one fprintf, which
 * stdio serialises). */
PARAMS_API void params_set_log_sink(params_log_sink sink, void *user);

/* The default sink: writes the header and the text to standard error. */
PARAMS_API void params_stderr_sink(void *user, int level, const char *file,
                                   const char *func, int line,
                                   const char *text);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_HOST_DEBUG_H */
