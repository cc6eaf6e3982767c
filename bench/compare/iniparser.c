/* SPDX-License-Identifier: MIT */
/* iniparser 4: iniparser_load into its dictionary (keys "section:name"). */
#include <stdarg.h>

#include <iniparser/iniparser.h>

#include "driver.h"

/* Loads one file through iniparser and walks its dictionary section by section, adding counts and
   byte lengths to the driver's totals. The error callback receives only a format and arguments, so
   parse stores its counts here before loading for on_error to reach. */
static struct driver_counts *counts;

static int on_error(const char *format, ...) {
    char why[200];
    va_list ap;
    va_start(ap, format);
    vsnprintf(why, sizeof why, format, ap);
    va_end(ap);
    /* Without a newline, strcspn returns the full length and this rewrites the existing
       terminator. */
    why[strcspn(why, "\n")] = '\0';
    driver_fail(counts, why);
    return 0;
}

static int parse(const char *path, struct driver_counts *c) {
    dictionary *d;
    int n, i;
    counts = c;
    d = iniparser_load(path);
    if (d == NULL) {
        driver_fail(c, "iniparser_load returned NULL");
        return 0;
    }
    n = iniparser_getnsec(d);
    for (i = 0; i < n; ++i) {
        const char *sec = iniparser_getsecname(d, i);
        int nk = iniparser_getsecnkeys(d, sec), k;
        const char **keys = malloc(sizeof *keys * (size_t)(nk > 0 ? nk : 1));
        c->sections++;
        c->name_bytes += (long)strlen(sec);
        iniparser_getseckeys(d, sec, keys);
        for (k = 0; k < nk; ++k) {
            const char *v = iniparser_getstring(d, keys[k], "");
            c->pairs++;
            /* Drops the section and colon: "global:path" adds 11 - 6 - 1 = 4 bytes. */
            c->name_bytes += (long)(strlen(keys[k]) - strlen(sec) - 1);
            c->value_bytes += (long)strlen(v);
        }
        free(keys);
    }
    iniparser_freedict(d);
    return 1;
}

int main(int argc, char **argv) {
    iniparser_set_error_callback(on_error);
    return driver_main(argc, argv, parse);
}
