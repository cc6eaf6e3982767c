/* SPDX-License-Identifier: MIT */
/* Compiled as C99: the public headers must stay usable from C. */
#include <stdio.h>
#include <string.h>

#include "host/host.h"
#include "params/defaults.h"
#include "params/edit.h"
#include "params/params.h"

static int sections;
static int parameters;

static int on_section(char *name) {
    (void)name;
    sections++;
    return 1;
}

static int on_parameter(char *name, char *value) {
    (void)name;
    (void)value;
    parameters++;
    return 1;
}

int main(void) {
    /* A file that does not exist: 0, and no callback. */
    if (pm_process("/nonexistent/params/c_header_test.conf", on_section,
                   on_parameter) != 0)
        return 1;
    if (sections != 0 || parameters != 0)
        return 1;
    if (!params_set_codepage(932) || global_is_multibyte_codepage == 0)
        return 1;
    params_set_codepage(0);
    puts("c_header_test: ok");
    return 0;
}
