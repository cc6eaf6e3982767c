/* SPDX-License-Identifier: MIT */
#include <params/params.h>
#include <stdio.h>

/* Every handler gets the pointer given in the options: no globals. */
static int on_section(void *user, char *name, const params_location *at) {
    /* Sections and parameters add to the same int, so one section holding two parameters ends as
       "3 items". */
    ++*(int *)user;
    printf("%zu: [%s]\n", at->line, name);
    return 1; /* 0 stops the parse */
}

static int on_parameter(void *user, char *name, char *value,
                        const params_location *at) {
    ++*(int *)user;
    printf("%zu:\t%s = %s\n", at->line, name, value);
    return 1;
}

int main(int argc, char **argv) {
    int items = 0;
    /* Options not assigned below stay zero or null. */
    params_options options = {0};
    params_status status;
    if (argc != 2)
        return 2;
    options.path = argv[1];
    /* Must point to an int, since both handlers cast it back to one. */
    options.user = &items;
    options.on_section = on_section;
    options.on_parameter = on_parameter;
    options.locations = 1;
    /* The handlers print as they are called, so a parse that fails midway may already have listed
       items; only the total is withheld. */
    if (params_parse(&options, &status) != PARAMS_PARSED) {
        fprintf(stderr, "%s: %s (line %zu)\n", argv[1],
                params_result_name(status.result), status.line);
        return 1;
    }
    printf("%d items\n", items);
    return 0;
}
