/* SPDX-License-Identifier: MIT */
/* A C program using the installed params package: parses sample.conf,
 * catches the log message for its malformed line through its own sink, and
 * checks what it was given, then looks a value up through the typed
 * document. Exits 0 only when everything matches. */
#include <stdio.h>
#include <string.h>

#include <host/host.h>
#include <params/doc.h>
#include <params/params.h>

static char trace[2048];
static int log_messages;

static void append(const char *a, const char *b) {
    size_t used = strlen(trace);
    snprintf(trace + used, sizeof trace - used, "%s%s%s;", a, b ? "=" : "",
             b ? b : "");
}

static int on_section(char *name) {
    append(name, NULL);
    return 1;
}

static int on_parameter(char *name, char *value) {
    append(name, value);
    return 1;
}

/* The typed document's calls, from the installed header and library. */
static int typed_lookup_works(const char *path) {
    params_doc_error error = {0};
    params_doc *doc = params_doc_load_file(path, &error);
    const char *name = params_doc_get_string(doc, "global", "name", "", &error);
    int ok =
        error.status == PARAMS_DOC_OK && strcmp(name, "consumer test") == 0;
    params_doc_error_clear(&error);
    params_doc_free(doc);
    return ok;
}

static void sink(void *user, int level, const char *file, const char *func,
                 int line, const char *text) {
    (void)user;
    (void)file;
    (void)line;
    if (level == 1 && strcmp(func, "Parameter") == 0 &&
        strstr(text, "this line has no equals sign") != NULL)
        log_messages++;
}

int main(int argc, char **argv) {
    static const char expected[] =
        "global;name=consumer test;path=/srv/a /srv/b;"
        "extra;include=included.conf;last=yes;";
    if (argc != 2) {
        fprintf(stderr, "usage: %s sample.conf\n", argv[0]);
        return 2;
    }
    DEBUGLEVEL_CLASS[0] = 1;
    params_set_log_sink(sink, NULL);
    if (pm_process(argv[1], on_section, on_parameter) != 1) {
        fprintf(stderr, "pm_process failed\n");
        return 1;
    }
    if (strcmp(trace, expected) != 0) {
        fprintf(stderr, "got      %s\nexpected %s\n", trace, expected);
        return 1;
    }
    if (log_messages != 1) {
        fprintf(stderr, "expected 1 log message, got %d\n", log_messages);
        return 1;
    }
    if (!typed_lookup_works(argv[1])) {
        fprintf(stderr, "params_doc_get_string failed\n");
        return 1;
    }
    puts("consumer_c: ok");
    return 0;
}
