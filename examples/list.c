/* SPDX-License-Identifier: MIT */
#include <params/params.h>
#include <stdio.h>

static int on_section(char *name) {
    printf("[%s]\n", name);
    return 1; /* 0 stops the parse */
}

static int on_parameter(char *name, char *value) {
    printf("\t%s = %s\n", name, value);
    return 1;
}

int main(int argc, char **argv) {
    return argc == 2 && pm_process(argv[1], on_section, on_parameter) ? 0 : 1;
}
