/* SPDX-License-Identifier: MIT */
/* Compiled as C99: the public headers must stay usable from C. */
#include <stdio.h>
#include <string.h>

#include "host/host.h"
#include "params/defaults.h"
#include "params/doc.h"
#include "params/edit.h"
#include "params/lint.h"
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

static int findings;

static void on_finding(void *user, const params_lint_finding *finding) {
    (void)user;
    if (strcmp(finding->rule, "duplicate-section") == 0 &&
        finding->where.line == 2 && finding->has_related)
        findings++;
}

/* The lint from C: the table, and one finding of a repeated header. */
static int lint_works(void) {
    static const char text[] = "[a]\n[a]\n";
    const char *const off[] = {"line-without-equals", NULL};
    size_t count = 0;
    params_options input = {0};
    params_lint_options lint = {0};
    params_lint_summary summary;
    if (params_lint_rules(&count) == NULL || count == 0)
        return 0;
    input.text = text;
    input.length = sizeof text - 1;
    lint.disable = off;
    lint.on_finding = on_finding;
    return params_lint(&input, &lint, &summary) == PARAMS_LINT_DONE &&
           findings == 1 && summary.warnings == 1 && summary.files == 1;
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
    if (!lint_works())
        return 1;
    puts("c_header_test: ok");
    return 0;
}
