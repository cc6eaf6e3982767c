/* SPDX-License-Identifier: MIT */
/*
 * params_edit(): one change to a configuration file's bytes, with every
 * other byte left as it was.
 *
 *   params_edit_input in = {0};
 *   in.text = bytes;             the file as it is now
 *   in.length = size;
 *   in.path = "server.conf";     names it; its includes resolve from here
 *   params_edit_request rq = {0};
 *   rq.kind = PARAMS_EDIT_SET;
 *   rq.section = "global";
 *   rq.name = "log level";
 *   rq.value = "3";
 *   params_edit_result r;
 *   if (params_edit(&in, &rq, &r) == PARAMS_EDIT_DONE)
 *       write r.length bytes from r.text;
 *   else
 *       report r.message (why nothing was done, or why it was refused);
 *   params_edit_free(&r);
 *
 * The file is parsed with params_parse() (locations on, includes
 * followed unless asked otherwise) so that the edit touches only the bytes
 * of the item it is about: a new value replaces the old one's bytes and
 * keeps the name, the blanks around "=" and the line end; an item removed
 * takes its line with it; a new line takes the file's line ending. Before
 * the new bytes are handed back they are parsed again, and they must give
 * the old sections and parameters with exactly the one change; otherwise
 * the edit is refused. docs/editing.md says where new lines go and when an
 * edit is refused.
 */
#ifndef PARAMS_EDIT_H
#define PARAMS_EDIT_H

#include <stddef.h>

#include "base/export.h"
#include "params/defaults.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum params_edit_kind {
    /* Replace the value of the name's last occurrence in the section, or
     * add the parameter when the section has none of that name. */
    PARAMS_EDIT_SET = 0,
    /* Add a further occurrence of the name, even when there is one. */
    PARAMS_EDIT_ADD = 1,
    /* Remove the name's last occurrence in the section. */
    PARAMS_EDIT_UNSET = 2,
    /* Remove every occurrence of the name in the section. */
    PARAMS_EDIT_UNSET_ALL = 3,
    /* Remove every header of the section and the parameters under it (for
     * the empty section: the parameters before the first header). */
    PARAMS_EDIT_REMOVE_SECTION = 4
} params_edit_kind;

/*
 * What to change. Each string is its pointer and its length in bytes; a
 * length of 0 means "up to the first NUL byte", so a zeroed length with a C
 * string works, and an empty string is "" either way. A null section, or
 * an empty one, is the empty section: the parameters before the first
 * header. The section and name asked for have their runs of blanks folded
 * into one space and none kept at either end, as the parser folds the
 * file's, and then match the file's byte for byte, or ignoring ASCII case
 * when `ignore_case` is nonzero (as `params get` and `get -i` match). A
 * section or parameter that the edit adds is written with the folded
 * spelling asked for; only what the edit writes is checked against what
 * the format can hold. The name is ignored by PARAMS_EDIT_REMOVE_SECTION,
 * the value by all but SET and ADD.
 */
typedef struct params_edit_request {
    params_edit_kind kind;
    const char *section;
    size_t section_length;
    const char *name;
    size_t name_length;
    const char *value;
    size_t value_length;
    int ignore_case;
} params_edit_request;

/*
 * The file to edit: `length` bytes at `text` (never written, never read
 * past `length`), and `path`, the name that locations and messages give it
 * and that its relative includes resolve from ("<text>", and the working
 * directory, when null). Includes are followed, as params_parse() follows
 * them: an item that an included file sets is edited there, and the edit
 * here is refused. With `ignore_includes` set, include lines are parameters
 * like any other and no file is read. `include_name` is the include
 * parameter's name (null: PARAMS_DEFAULT_INCLUDE_NAME, "include").
 * `max_file_size` is params_options.max_file_size for every file the edit
 * reads, its includes (0: PARAMS_DEFAULT_MAX_FILE_SIZE; SIZE_MAX: no
 * limit); `text` itself is the caller's and is not limited.
 */
typedef struct params_edit_input {
    const char *text;
    size_t length;
    const char *path;
    int ignore_includes;
    const char *include_name;
    size_t max_file_size;
} params_edit_input;

typedef enum params_edit_status {
    PARAMS_EDIT_DONE = 0,          /* text holds the edited file */
    PARAMS_EDIT_NOTHING_TO_DO = 1, /* the file already is as asked: the
                                      name to unset is not there, the
                                      value is already the one given */
    PARAMS_EDIT_REFUSED = 2        /* nothing produced; see refusal */
} params_edit_status;

typedef enum params_edit_refusal {
    PARAMS_EDIT_NOT_REFUSED = 0,
    PARAMS_EDIT_INVALID = 1,    /* the request: a kind, name, section or
                                   value that the format cannot hold as
                                   given */
    PARAMS_EDIT_UNPARSED = 2,   /* the file does not parse to its end
                                   (line: where it stops) */
    PARAMS_EDIT_IN_INCLUDE = 3, /* the item lives in an included file:
                                   file and line say where to edit */
    PARAMS_EDIT_UNVERIFIED = 4, /* the edited bytes would not parse to
                                   the old items with the one change */
    PARAMS_EDIT_OUT_OF_MEMORY = 5
} params_edit_refusal;

/*
 * What the edit came to. Every pointer is null or a block taken with
 * params_malloc(); params_edit_free() releases them all (or free each with
 * params_free()).
 */
typedef struct params_edit_result {
    params_edit_status status;
    params_edit_refusal refusal;
    /* DONE: the whole edited file, `length` bytes followed by a NUL (which
     * is not counted). Null otherwise. */
    char *text;
    size_t length;
    /* Why nothing was done, or why the edit was refused: one line of
     * English without a final newline. Null when DONE, and when memory ran
     * out even for the message. */
    char *message;
    /* The file and line the message is about: for IN_INCLUDE, the
     * included file to edit instead; for UNPARSED, where the parse
     * stopped (file may then be the edited file's name). Null and 0 when
     * the message is about no place. */
    char *file;
    size_t line;
} params_edit_result;

/*
 * Makes the edit that `request` asks for on `input` and fills *result
 * (which needs no initialising). Returns result->status. Thread-safe as
 * params_parse() is; it reads the included files from the disk, through
 * the host's file loader.
 */
PARAMS_API params_edit_status params_edit(const params_edit_input *input,
                                          const params_edit_request *request,
                                          params_edit_result *result);

/* Releases what *result holds and zeroes it; a zeroed result is fine. */
PARAMS_API void params_edit_free(params_edit_result *result);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_EDIT_H */
