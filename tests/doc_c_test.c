/* SPDX-License-Identifier: MIT */
/* The document's C calls as a C99 program uses them: a run of lookups
 * checked once at its end, the located error of a value that does not
 * convert, lists freed whole, and a null document's defaults. */
#include <stdio.h>
#include <string.h>

#include "params/doc.h"

static const char text[] = "[global]\n"
                           "max connections = 200\n"
                           "guest ok = yes\n"
                           "ratio = 0.5\n"
                           "users = ann, bob\n"
                           "port = ten\n";

static params_doc *load(params_doc_error *error) {
    params_options input = {0};
    input.text = text;
    /* The array's size counts the terminating NUL, which is not part of the text. */
    input.length = sizeof text - 1;
    input.name = "c.conf";
    return params_doc_load(&input, 0, error);
}

static int lookups_work(void) {
    params_doc_error error = {0};
    params_doc *doc = load(&error);
    size_t users = 0;
    char **list =
        params_doc_get_list(doc, "global", "users", NULL, &users, &error);
    /* Each default differs from the stored value, 1 against 200 for instance, so a lookup that
       fell back would show. The list pointer is tested before its items are read, and the status
       comes last so that one check covers every call above it. */
    int ok = params_doc_get_int(doc, "global", "max connections", 1, &error) ==
                 200 &&
             params_doc_get_bool(doc, "global", "guest ok", 0, &error) == 1 &&
             params_doc_get_double(doc, "global", "ratio", 0, &error) == 0.5 &&
             strcmp(params_doc_get_string(doc, "global", "absent", "d", &error),
                    "d") == 0 &&
             list != NULL && users == 2 && strcmp(list[0], "ann") == 0 &&
             strcmp(list[1], "bob") == 0 && list[2] == NULL &&
             error.status == PARAMS_DOC_OK;
    params_doc_list_free(list);
    params_doc_free(doc);
    params_doc_error_clear(&error);
    return ok;
}

static int conversion_error_is_located(void) {
    params_doc_error error = {0};
    params_doc *doc = load(&error);
    /* The getter reports twice: it returns the caller's 445 and fills the error. The strings in
       the error are compared before the clear below. */
    int ok = params_doc_get_int(doc, "global", "port", 445, &error) == 445 &&
             error.status == PARAMS_DOC_NOT_OF_TYPE &&
             strcmp(error.file, "c.conf") == 0 && error.line == 6 &&
             error.column == 1 && strcmp(error.name, "port") == 0 &&
             strcmp(error.message,
                    "c.conf:6: \"port\" is not an integer: \"ten\"") == 0;
    params_doc_free(doc);
    params_doc_error_clear(&error);
    /* Clearing puts the status back to OK and the message back to NULL, so the struct can serve
       another run of calls. */
    return ok && error.status == PARAMS_DOC_OK && error.message == NULL;
}

static int sections_in_file_order(void) {
    params_doc_error error = {0};
    params_doc *doc = load(&error);
    size_t count = 0;
    char **names = params_doc_names(doc, "global", &count, &error);
    int ok = names != NULL && count == 5 &&
             strcmp(names[0], "max connections") == 0 &&
             strcmp(names[4], "port") == 0 && names[5] == NULL;
    params_doc_list_free(names);
    /* The second call overwrites both the pointer and the count, so the first list has to be freed
       before this. */
    names = params_doc_sections(doc, &count, &error);
    ok = ok && names != NULL && count == 1 && strcmp(names[0], "global") == 0;
    params_doc_list_free(names);
    params_doc_free(doc);
    return ok && error.status == PARAMS_DOC_OK;
}

static int null_document_gives_defaults(void) {
    params_doc_error error = {0};
    params_doc *doc =
        params_doc_load_file("/nonexistent/params/c.conf", &error);
    /* The lookup on the null document returns its default 7 and leaves the load's failure in the
       error, so the first cause is still there at the end of a run. */
    int ok = doc == NULL && error.status == PARAMS_DOC_LOAD_FAILED &&
             error.result == PARAMS_CANNOT_OPEN &&
             params_doc_get_int(doc, "global", "x", 7, &error) == 7 &&
             error.status == PARAMS_DOC_LOAD_FAILED;
    params_doc_error_clear(&error);
    return ok;
}

int main(void) {
    /* The exit code is the number of the first check that fails; later checks do not run. */
    if (!lookups_work())
        return 1;
    if (!conversion_error_is_located())
        return 2;
    if (!sections_in_file_order())
        return 3;
    if (!null_document_gives_defaults())
        return 4;
    puts("ok");
    return 0;
}
