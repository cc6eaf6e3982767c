/* SPDX-License-Identifier: MIT */
/*
 * params_lint(): one parse of a file, and every problem in it as a finding:
 * the parser's own messages, each as the rule it stands for, and checks on
 * what the parser accepts without a word (repeated sections and names,
 * continuations into comments, text after "]", NUL bytes, mixed line
 * ends, ...). The rules, their levels and defaults are the table that
 * params_lint_rules() hands out; docs/lint-rules.md words each one.
 *
 *   params_options input = {0};
 *   params_lint_options lint = {0};
 *   params_lint_summary summary;
 *   input.path = "smb.conf";      includes are followed
 *   lint.on_finding = print_finding;
 *   if (params_lint(&input, &lint, &summary) != PARAMS_LINT_DONE) ...
 *
 * Linting never changes what is parsed: the parse runs with the input's
 * options, and the checks only look at the items and the bytes. Usable
 * from C and C++; no exception leaves the library.
 */
#ifndef PARAMS_LINT_H
#define PARAMS_LINT_H

#include <stddef.h>

#include "base/export.h"
#include "params/params.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum params_lint_level {
    PARAMS_LINT_ERROR = 0,
    PARAMS_LINT_WARNING = 1
} params_lint_level;

/* One rule of the table. */
typedef struct params_lint_rule {
    const char *name; /* kebab-case, e.g. "duplicate-section" */
    params_lint_level level;
    int on_by_default;
    const char *summary; /* one line */
} params_lint_rule;

/* Every rule, in the order of docs/lint-rules.md (*count gets how many),
 * and the rule named `name` (null for a name that is none). */
PARAMS_API const params_lint_rule *params_lint_rules(size_t *count);
PARAMS_API const params_lint_rule *params_lint_rule_named(const char *name);

/* "error" or "warning". */
PARAMS_API const char *params_lint_level_name(params_lint_level level);

/* A place in a file: lines and columns count from 1 as params_location's
 * do; line 0 is the file as a whole. */
typedef struct params_lint_place {
    const char *file; /* the display name */
    size_t file_id;   /* the file's number in the parse (params_location's) */
    size_t line;
    size_t column;
} params_lint_place;

/* One problem. The strings stay valid while the handler runs. */
typedef struct params_lint_finding {
    const char *rule; /* the rule's name, as in the table */
    params_lint_level level;
    /* The parser's message that the finding stands for, or
     * PARAMS_MSG_UNKNOWN for a check of the lint's own. */
    params_message_code code;
    params_lint_place where;
    const char *text;   /* NUL-terminated; the bytes as they are (a name or
                           a quoted line may hold any byte but NUL) */
    size_t text_length; /* strlen(text) */
    /* The second place it is about (the first of two headers, say), when
     * has_related; its text says what that place is. */
    int has_related;
    params_lint_place related;
    const char *related_text;
} params_lint_finding;

typedef void (*params_lint_handler)(void *user,
                                    const params_lint_finding *finding);
/* Each file the parse read or tried, each display name once, in the order
 * met. */
typedef void (*params_lint_file_handler)(void *user, const char *file,
                                         size_t file_id);

/* Which rules run and who hears of the findings. Zero-initialise it: no
 * changes to the defaults, and findings counted only. */
typedef struct params_lint_options {
    /* Rule names to turn on and off, each list ended by a null pointer
     * (a null list: none); `disable` is applied after `enable`. */
    const char *const *enable;
    const char *const *disable;
    void *user; /* handed to both handlers */
    params_lint_handler on_finding;
    params_lint_file_handler on_file; /* optional */
} params_lint_options;

typedef enum params_lint_status {
    PARAMS_LINT_DONE = 0,          /* linted (whatever it found) */
    PARAMS_LINT_UNKNOWN_RULE = 1,  /* a list names no rule: nothing run */
    PARAMS_LINT_OUT_OF_MEMORY = 2, /* memory ran out in the lint itself */
    PARAMS_LINT_BAD_ARGUMENT = 3   /* a null input or lint options */
} params_lint_status;

typedef struct params_lint_summary {
    size_t errors; /* findings of each level, as handed out */
    size_t warnings;
    size_t files;         /* files read or tried, each display name once */
    params_result result; /* what the parse came to */
    /* PARAMS_LINT_UNKNOWN_RULE: the caller's string that names no rule. */
    const char *unknown_rule;
} params_lint_summary;

/*
 * Lints the input as `input` describes it for params_parse(): a file at
 * `path` ("-": standard input, which is read once and parsed from memory,
 * as are pipes and devices) or `text` and `length`, its `name`, whether and
 * how includes are followed, and their limits. The input's handlers, user
 * pointer, level and locations are not used. Findings come in file order
 * (the file named first, then its includes as they were read), each
 * file's by line and column; a file read twice gives each finding once.
 * Fills *summary (which may be null) in every case.
 */
PARAMS_API params_lint_status params_lint(const params_options *input,
                                          const params_lint_options *lint,
                                          params_lint_summary *summary);

/*
 * Lints as params_lint() does, and hands every event of the lint's own
 * parse to `events`' handlers as well, with events->user: each section and
 * parameter (with its location), each message the lint keeps (levels 0
 * and 1) and each file's end, as params_parse() would hand them with
 * locations on. The other fields of `events` are not used, and what its
 * handlers return is ignored: the lint reads the whole input. So a caller
 * that needs the items as well as the findings (to check them against a
 * schema, say) reads and parses the input once. A null `events` is
 * params_lint().
 */
PARAMS_API params_lint_status params_lint_observed(
    const params_options *input, const params_lint_options *lint,
    const params_options *events, params_lint_summary *summary);

/*
 * One message of a parse as the finding the lint makes of it, so that a
 * tool can word a parser error as `params lint` does: calls `handler` once
 * with it (its related place is never set), or not at all for a message
 * that is no problem (progress, the "Failed." summary). Returns 1 when it
 * called the handler, 0 when not, -1 when memory ran out.
 */
PARAMS_API int params_lint_message(const params_message *message, void *user,
                                   params_lint_handler handler);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_LINT_H */
