/* SPDX-License-Identifier: MIT */
/*
 * params_doc: a whole file read into memory, for looking values up by
 * section and name and reading them as strings, integers, booleans,
 * numbers or lists, from C. It is the C face of params::document
 * (<params/document.hpp>): the same last-wins lookups, the same
 * conversions, the same messages.
 *
 *   params_doc_error error = {0};
 *   params_doc *doc = params_doc_load_file("server.conf", &error);
 *   long long n = params_doc_get_int(doc, "global", "max connections",
 *                                    100, &error);
 *   if (error.status != PARAMS_DOC_OK)
 *       fprintf(stderr, "%s\n", error.message);
 *   params_doc_error_clear(&error);
 *   params_doc_free(doc);
 *
 * An absent name gives the default; a value that is there but does not
 * convert gives the default too, and an error that says the file, line and
 * column. An error record keeps the first error it is given, so that a
 * run of calls can be checked once at its end; every call also works on a
 * null document (it gives the default) so the run needs no test between
 * its calls. Usable from C and C++; no exception leaves the library, and
 * memory running out is an error like the others.
 */
#ifndef PARAMS_DOC_H
#define PARAMS_DOC_H

#include <stddef.h>

#include "base/export.h"
#include "params/params.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct params_doc params_doc;

typedef enum params_doc_status {
    PARAMS_DOC_OK = 0,
    PARAMS_DOC_LOAD_FAILED = 1,   /* the file could not be opened, or its
                                     parse did not come to its end (see
                                     `result`) */
    PARAMS_DOC_NOT_OF_TYPE = 2,   /* the value is not of the type asked */
    PARAMS_DOC_OUT_OF_RANGE = 3,  /* it is, but the type cannot hold it */
    PARAMS_DOC_OUT_OF_MEMORY = 4, /* memory ran out */
    PARAMS_DOC_BAD_ARGUMENT = 5   /* a null document, input, section or
                                     name, with no error before it */
} params_doc_status;

/* What went wrong, and where. Zero-initialise it; a call fills it only
 * while its status is PARAMS_DOC_OK. Its strings are never null and stay
 * valid until params_doc_error_clear(), which frees them and makes the
 * record zero again. */
typedef struct params_doc_error {
    params_doc_status status;
    params_result result; /* LOAD_FAILED: what the parse came to */
    int error;            /* LOAD_FAILED, PARAMS_CANNOT_OPEN: errno */
    const char *file;     /* the display name, or "" */
    size_t line;          /* from 1; 0: the file as a whole, or none */
    size_t column;        /* where the item starts; 0: unknown */
    const char *name;     /* the parameter whose value failed, or "" */
    /* The whole message, as params::document's exceptions word it:
     *   server.conf:12: "max connections" is not an integer: "ten"   */
    const char *message;
    void *held_; /* the library's: what the strings point into */
} params_doc_error;

PARAMS_API void params_doc_error_clear(params_doc_error *error);

/* How names are compared (params_doc_load's flags). */
#define PARAMS_DOC_IGNORE_CASE 1u

/*
 * Reads the input as `input` describes it for params_parse(): a file at
 * `path` ("-": standard input) or `text` and `length`, its display `name`,
 * whether and how includes are followed, and their limits. Its handlers,
 * user pointer, level and locations are not used; the parse's messages
 * reach no log. `flags`: 0, or PARAMS_DOC_IGNORE_CASE to look sections and
 * names up in any ASCII case. Returns the document, or null with *error
 * filled (`error` may be null).
 */
PARAMS_API params_doc *params_doc_load(const params_options *input,
                                       unsigned flags, params_doc_error *error);

/* params_doc_load() of the file at `path`, with the defaults. */
PARAMS_API params_doc *params_doc_load_file(const char *path,
                                            params_doc_error *error);

/* Frees the document and every string it gave out (null: nothing). */
PARAMS_API void params_doc_free(params_doc *doc);

/* Whether the section has the name (blanks in either folded as the parser
 * folds them). */
PARAMS_API int params_doc_has(const params_doc *doc, const char *section,
                              const char *name);

/*
 * The value of the name's last occurrence in the section, or `fallback`
 * when there is none. Integers: decimal digits with an optional sign.
 * Booleans (1 or 0): yes/no, true/false, on/off, 1/0 in any ASCII case.
 * Numbers: 1.5, -2, 3e8, inf, nan, with an optional '+', no locale
 * consulted. Each must be the whole text (docs/document.md has the rules). A
 * value that does not convert gives `fallback` and an error. get_string's text
 * lives as long as the document.
 */
PARAMS_API const char *params_doc_get_string(const params_doc *doc,
                                             const char *section,
                                             const char *name,
                                             const char *fallback,
                                             params_doc_error *error);
PARAMS_API long long params_doc_get_int(const params_doc *doc,
                                        const char *section, const char *name,
                                        long long fallback,
                                        params_doc_error *error);
PARAMS_API int params_doc_get_bool(const params_doc *doc, const char *section,
                                   const char *name, int fallback,
                                   params_doc_error *error);
PARAMS_API double params_doc_get_double(const params_doc *doc,
                                        const char *section, const char *name,
                                        double fallback,
                                        params_doc_error *error);

/*
 * Lists: null-terminated arrays of strings, each array one block that
 * params_doc_list_free() frees (it outlives the document), with *count
 * (when `count` is not null) set to its length. Null only with an error.
 *
 * get_list: the value's items, the runs of characters other than commas,
 * spaces and tabs ("a, b  c,,d" is a, b, c, d), or those of `fallback`
 * (null: no item) when the name is absent.
 */
PARAMS_API char **params_doc_get_list(const params_doc *doc,
                                      const char *section, const char *name,
                                      const char *fallback, size_t *count,
                                      params_doc_error *error);

/* The section names, each once, in the order they first appear ("" first
 * when parameters come before any header), as first spelt. */
PARAMS_API char **params_doc_sections(const params_doc *doc, size_t *count,
                                      params_doc_error *error);

/* A section's parameter names, each once, in the order they first appear
 * in it, as first spelt (none for a section that is not there). */
PARAMS_API char **params_doc_names(const params_doc *doc, const char *section,
                                   size_t *count, params_doc_error *error);

PARAMS_API void params_doc_list_free(char **list);

#ifdef __cplusplus
}
#endif

#endif /* PARAMS_DOC_H */
