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

#include "base/export.h"
#include "params/defaults.h"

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

/* ======================================================================
 * params_parse(): one parse with its own handlers, user pointer, input,
 * message level and include following, and locations when asked for.
 * It runs the same scanner as pm_process() and delivers the same names and
 * values; pm_process() itself is unchanged by it.
 * ====================================================================== */

/*
 * Where an item stands in its file. Lines and columns count from 1; a
 * column counts bytes (a tab, a CR or a NUL is one byte, one column, and a
 * byte-order mark at the start of a file is not counted in line 1's
 * columns). Offsets count bytes from the start of the input, byte-order
 * mark included, so that [offset, offset + length) indexes the file's bytes
 * (or the caller's buffer) directly. docs/format.md has the whole table.
 */
typedef struct params_location {
    const char *file; /* the display name of the item's file */
    size_t line;      /* the line of the item's first byte */
    size_t column;    /* that byte's column: the "[" of a header, the
                         first byte of a parameter's name */
    size_t offset;    /* the item's first byte */
    size_t length;    /* its whole source text, continuation lines
                         included, up to (not including) the line end
                         (LF, or CR LF) or the NUL byte that ends it */
    size_t lines;     /* the physical lines that text spans, from 1 */
    /* A parameter's value: where its first byte stands (an empty value's:
     * where its line ends). All 0 for a section. */
    size_t value_line;
    size_t value_column;
    size_t value_offset;
    /* The file's number in the call: 0 for the file the call names, then
     * 1, 2, ... for each include in the order it was tried (a file read
     * twice has two numbers). The file events and messages give the same
     * numbers, so a caller tells files apart without comparing names. */
    size_t file_id;
} params_location;

/*
 * Every message the library raises has a code, stable from release to
 * release, and a short name ("header-cut-by-newline"). The catalogue below
 * gives each one's level, the function that raises it and its text, as the
 * library raises it; docs/messages.md lists them all.
 */
typedef enum params_message_code {
    PARAMS_MSG_UNKNOWN = 0, /* raised by no code of the library's */
    PARAMS_MSG_PROCESSING_FILE = 1,
    PARAMS_MSG_BUFFER_ALLOCATION_FAILED = 2,
    PARAMS_MSG_PARSE_FAILED = 3,
    PARAMS_MSG_MISSING_CALLBACK = 4,
    PARAMS_MSG_CANNOT_OPEN = 5,
    PARAMS_MSG_SECTION_GROWTH_FAILED = 6,
    PARAMS_MSG_HEADER_CUT_BY_NEWLINE = 7,
    PARAMS_MSG_EMPTY_SECTION_NAME = 8,
    PARAMS_MSG_HEADER_CUT_BY_EOF = 9,
    PARAMS_MSG_PARAMETER_GROWTH_FAILED = 10,
    PARAMS_MSG_EMPTY_PARAMETER_NAME = 11,
    PARAMS_MSG_LINE_WITHOUT_EQUALS = 12,
    PARAMS_MSG_EOF_IN_NAME = 13,
    PARAMS_MSG_INCLUDE_LOOP = 14,
    PARAMS_MSG_INCLUDE_TOO_DEEP = 15,
    PARAMS_MSG_INCLUDE_NOT_REGULAR = 16,
    PARAMS_MSG_INCLUDE_COUNT_LIMIT = 17,
    PARAMS_MSG_INCLUDE_SIZE_LIMIT = 18,
    PARAMS_MSG_COUNT = 19 /* not a code: how many there are */
} params_message_code;

/* One entry of the catalogue. */
typedef struct params_message_info {
    params_message_code code;
    const char *name;     /* kebab-case, e.g. "empty-section-name" */
    int level;            /* as raised (cannot-open: 1 in a client) */
    const char *function; /* the raising function, as in the prefix */
    const char *format;   /* printf-style; the first %s is the prefix
                             "params:FUNCTION() -" */
} params_message_info;

/* The whole catalogue, in code order (*count gets its length), and one
 * code's entry (null for a value that is no code). */
PARAMS_API const params_message_info *params_message_catalogue(size_t *count);
PARAMS_API const params_message_info *
params_message_info_of(params_message_code code);

/* A code's short name; "unknown" for a value that is no code. */
PARAMS_API const char *params_message_name(params_message_code code);

/* A message of a parse, as its message handler receives it. */
typedef struct params_message {
    int level;        /* 0 stops the parse, 1 a skipped line, 3 progress */
    const char *text; /* the whole text as the log gets it, prefix and
                         final newline included */
    const char *body; /* the same text after its prefix ("params:F() - ") */
    const char *func; /* the reporting function, as in the log's header */
    const char *file; /* the display name of the file it is about */
    size_t line;      /* the line it is about, or 0 for the whole file */
    size_t column;    /* the column that line's item starts at, or 0 */
    /* Where the library raised it, as the log's header names it. */
    const char *source;
    int source_line;
    params_message_code code; /* which message it is */
    /* What the text names, as plain strings (null when it names none):
     * the subject is the file name (cannot-open, processing-file), the
     * text read so far (a malformed header or line), the include's target
     * or the missing callback; the detail is the system's error text
     * (cannot-open) or why an include was not followed. */
    const char *subject;
    const char *detail;
    size_t file_id; /* the number of the file it is about (as
                       params_location's) */
} params_message;

/* What a parse came to. The first four are what stopped it; an include
 * that failed (its file could not be opened or was malformed) or was not
 * followed lets the including file read on, and is told by the result only
 * when nothing stopped the parse. */
typedef enum params_result {
    PARAMS_PARSED = 0,         /* read to the end */
    PARAMS_CANNOT_OPEN = 1,    /* the file could not be opened (error) */
    PARAMS_MALFORMED = 2,      /* a malformed line stopped the parse */
    PARAMS_OUT_OF_MEMORY = 3,  /* memory ran out */
    PARAMS_STOPPED = 4,        /* a handler returned 0 */
    PARAMS_INCLUDE_REFUSED = 5 /* an include was not followed */
} params_result;

/* More about the result, when the caller asks for it. */
typedef struct params_status {
    params_result result; /* as returned */
    int error;            /* PARAMS_CANNOT_OPEN: errno of the failed load */
    size_t line;          /* the line of the file named by the call where
                             the result arose (an include's own line for a
                             failure inside its file), or 0 */
} params_status;

/* A file of the parse has been read (or could not be opened): the file
 * named by the call at depth 0, an included one deeper. */
typedef struct params_file_event {
    const char *file;     /* its display name */
    int depth;            /* 0 for the file named by the call */
    params_result result; /* this file's own parse (as pm_process would
                             return 1 for PARAMS_PARSED, else 0) */
    int error;            /* PARAMS_CANNOT_OPEN: errno */
    params_stop stop;     /* where its parse stopped (see params_last_stop) */
    size_t file_id;       /* its number (as params_location's) */
    size_t parent_id;     /* the including file's number; 0 at depth 0 */
} params_file_event;

/* The handlers: `where` is null unless locations were asked for. A section
 * or parameter handler returns 0 to stop the parse. The strings live as
 * the plain callbacks' do (see pm_process). */
typedef int (*params_section_handler)(void *user, char *name,
                                      const params_location *where);
typedef int (*params_parameter_handler)(void *user, char *name, char *value,
                                        const params_location *where);
typedef void (*params_message_handler)(void *user,
                                       const params_message *message);
typedef void (*params_file_handler)(void *user, const params_file_event *event);

/*
 * One parse. Zero-initialise it ({0} in C, {} in C++): every field left
 * zero means what pm_process() does, except that a null handler is simply
 * not called, includes are followed (a configuration means what its
 * includes say), and the limits are the defaults of <params/defaults.h>.
 */
typedef struct params_options {
    void *user; /* handed to every handler */
    params_section_handler on_section;
    params_parameter_handler on_parameter;
    params_message_handler on_message; /* null: the process-wide log sink */
    params_file_handler on_file;       /* optional */

    /* The input: `text` and `length` when text is not null (read in place,
     * never copied, never read past `length`, NUL bytes allowed), else the
     * file at `path` (through file_load(); "-" is standard input). */
    const char *path;
    const char *text;
    size_t length;
    /* The file's name in locations and messages: default `path` itself,
     * "<stdin>" for "-" and "<text>" for a buffer. Relative includes of a
     * buffer resolve from this name's directory. */
    const char *name;

    int locations; /* nonzero: hand each item its params_location */

    /* Nonzero: this parse's messages are raised up to `level` instead of
     * the process-wide DEBUGLEVEL_CLASS[0]. */
    int own_level;
    int level;

    /* Includes: unless `ignore_includes` is set, a parameter named
     * `include_name` (null: PARAMS_DEFAULT_INCLUDE_NAME, "include") has its
     * value read as a further file, relative to the including file's
     * directory, right after the parameter is delivered. Not followed, with
     * a message on the include's line: a file already open in the chain
     * (same device and inode), a chain deeper than `max_include_depth`
     * levels, a file that is not regular (a FIFO or a device), more than
     * `max_includes` includes in the parse, or includes that would read more
     * than `max_include_bytes` bytes in all. A zero limit is the default of
     * <params/defaults.h>; SIZE_MAX (INT_MAX for the depth) is no limit, but
     * for the depth's cap, PARAMS_MAX_INCLUDE_DEPTH_CAP (256), which no call
     * passes: each level holds stack. */
    int ignore_includes; /* nonzero: include lines are plain parameters */
    const char *include_name;
    int max_include_depth;    /* 0: PARAMS_DEFAULT_MAX_INCLUDE_DEPTH */
    size_t max_includes;      /* 0: PARAMS_DEFAULT_MAX_INCLUDES */
    size_t max_include_bytes; /* 0: PARAMS_DEFAULT_MAX_INCLUDE_BYTES (the
                                 file named by the call counts too) */

    /* The most bytes the built-in loader reads from any one file of this
     * call, the file at `path` and each include alike, in place of the
     * process-wide params_set_max_file_size(), which the call leaves as it
     * is: a larger file fails to open with EFBIG ("File too large"). 0:
     * PARAMS_DEFAULT_MAX_FILE_SIZE (256 MiB); SIZE_MAX: no limit. A `text`
     * buffer is not read from a file and is not limited; a loader installed
     * with params_set_file_loader() sets limits of its own. */
    size_t max_file_size;
} params_options;

/* Parses as `options` says. Returns the result (and fills *status when it
 * is not null). A parse of params_parse() or pm_process() may be started
 * from within a handler, as with pm_process(). */
PARAMS_API params_result params_parse(const params_options *options,
                                      params_status *status);

/* A short English name of a result: "parsed", "cannot open", ... */
PARAMS_API const char *params_result_name(params_result result);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_PARAMS_H */
