/* SPDX-License-Identifier: MIT */
/* This library: pm_process with counting callbacks. BENCH_CODEPAGE selects
 * the code page (e.g. 932) before parsing; BENCH_KEPT_MEMORY sets how many
 * bytes of freed blocks the allocator keeps for the next parse (0: none). */
#include <host/host.h>
#include <params/params.h>

#include "driver.h"

static struct driver_counts *counts;

static int on_section(char *name) {
    counts->sections++;
    counts->name_bytes += (long)strlen(name);
    return 1;
}

static int on_parameter(char *name, char *value) {
    counts->pairs++;
    counts->name_bytes += (long)strlen(name);
    counts->value_bytes += (long)strlen(value);
    return 1;
}

static int parse(const char *path, struct driver_counts *c) {
    counts = c;
    if (!pm_process(path, on_section, on_parameter)) {
        driver_fail(c, "pm_process returned 0");
        return 0;
    }
    return 1;
}

int main(int argc, char **argv) {
    const char *cp = getenv("BENCH_CODEPAGE");
    if (cp != NULL && *cp != '\0' && !params_set_codepage(atoi(cp))) {
        fprintf(stderr, "unknown code page %s\n", cp);
        return 2;
    }
    const char *kept = getenv("BENCH_KEPT_MEMORY");
    if (kept != NULL && *kept != '\0')
        params_set_kept_memory((size_t)strtoull(kept, NULL, 10));
    return driver_main(argc, argv, parse);
}
