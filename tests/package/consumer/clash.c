/* SPDX-License-Identifier: MIT */
/* A host program that defines, for purposes of its own, every name that the
 * params library's host layer uses in its sources (file_load, Realloc,
 * in_client, ...). None of them may take the library's place: the parse
 * must read the real file and deliver it, and the host's own definitions
 * must stay untouched. Exits 0 only when both hold. */
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <params/params.h>

/* The host's own: each counts its calls, and none is the library's. */
static int host_calls;
char *file_load(const char *fname, size_t *size) {
    (void)fname;
    *size = 0;
    host_calls++;
    return NULL;
}
void *Realloc(void *block, size_t size) {
    (void)block;
    (void)size;
    host_calls++;
    return NULL;
}
int dbghdr(int level, const char *file, const char *func, int line) {
    (void)level, (void)file, (void)func, (void)line;
    host_calls++;
    return 0;
}
int dbgtext(const char *format, ...) {
    (void)format;
    host_calls++;
    return 0;
}
static char *own_unix_to_dos(char *s, int overwrite) {
    (void)overwrite;
    host_calls++;
    return s;
}
static int own_skip(int c) {
    (void)c;
    host_calls++;
    return 0;
}
int in_client = 42;
int DEBUGLEVEL_CLASS[3] = {7, 7, 7};
int global_is_multibyte_codepage = 42;
char *(*_unix_to_dos)(char *, int) = own_unix_to_dos;
int (*_skip_multibyte_char)(int) = own_skip;

static int sections, parameters;
static char seen[256];

static int on_section(char *name) {
    sections++;
    strncat(seen, name, sizeof seen - strlen(seen) - 1);
    strncat(seen, ";", sizeof seen - strlen(seen) - 1);
    return 1;
}

static int on_parameter(char *name, char *value) {
    parameters++;
    strncat(seen, name, sizeof seen - strlen(seen) - 1);
    strncat(seen, "=", sizeof seen - strlen(seen) - 1);
    strncat(seen, value, sizeof seen - strlen(seen) - 1);
    strncat(seen, ";", sizeof seen - strlen(seen) - 1);
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    /* A long value makes the line buffer grow through the library's own
     * Realloc; a file that does not exist goes through its own loader and
     * log, at the library's level (0) and not the host's (7). */
    FILE *f = fopen("clash-long.conf", "w");
    if (f == NULL)
        return 2;
    fputs("[long]\nvalue = ", f);
    for (int i = 0; i < 3000; i++)
        fputc('x', f);
    fputs("\n", f);
    fclose(f);
    const int missing =
        pm_process("/nonexistent/clash.conf", on_section, on_parameter);
    const int result = pm_process(argv[1], on_section, on_parameter) &&
                       pm_process("clash-long.conf", on_section, on_parameter);
    remove("clash-long.conf");
    const int untouched =
        host_calls == 0 && in_client == 42 && DEBUGLEVEL_CLASS[0] == 7 &&
        global_is_multibyte_codepage == 42 && _unix_to_dos == own_unix_to_dos &&
        _skip_multibyte_char == own_skip;
    if (missing != 0 || result != 1 || sections < 1 || parameters < 1 ||
        !untouched) {
        fprintf(stderr,
                "clash: FAILED (missing %d, result %d, sections %d, "
                "parameters %d, host's own names untouched %d, their calls "
                "%d)\nseen: %s\n",
                missing, result, sections, parameters, untouched, host_calls,
                seen);
        return 1;
    }
    printf("clash: ok (%d sections, %d parameters)\n", sections, parameters);
    return 0;
}
