/* SPDX-License-Identifier: MIT */
/* inih's ini_parse (fopen and fgets, a line buffer of INI_MAX_LINE bytes as
 * the library was built). A section is counted when the section name that
 * the handler sees changes; inih reports no section without pairs. */
#include <ini.h>

#include "driver.h"

struct state {
    struct driver_counts *c;
    char section[4096];
};

static int handler(void *user, const char *section, const char *name,
                   const char *value) {
    struct state *s = user;
    if (strcmp(section, s->section) != 0) {
        snprintf(s->section, sizeof s->section, "%s", section);
        s->c->sections++;
        s->c->name_bytes += (long)strlen(section);
    }
    s->c->pairs++;
    s->c->name_bytes += (long)strlen(name);
    s->c->value_bytes += (long)strlen(value);
    return 1;
}

static int parse(const char *path, struct driver_counts *c) {
    static struct state s;
    int rc;
    s.c = c;
    s.section[0] = '\0';
    rc = ini_parse(path, handler, &s);
    if (rc != 0) {
        char why[64];
        snprintf(why, sizeof why, "ini_parse returned %d (first bad line)", rc);
        driver_fail(c, why);
        return 0;
    }
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
