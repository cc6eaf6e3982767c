/* SPDX-License-Identifier: MIT */
/* The floor: read each file whole (fstat for the size, then read until the
 * end) and count its newlines with memchr. No parser can do less. */
#include "driver.h"

static int parse(const char *path, struct driver_counts *c) {
    size_t size, got;
    char *block;
    const char *p, *end;
    int fd = driver_open_sized(path, &size, c);
    if (fd < 0)
        return 0;
    block = malloc(size + 1);
    if (block == NULL) {
        close(fd);
        driver_fail(c, "out of memory");
        return 0;
    }
    got = driver_read_all(fd, block, size + 1);
    for (p = block, end = block + got;
         (p = memchr(p, '\n', (size_t)(end - p))) != NULL; ++p)
        c->pairs++; /* newlines, in the pairs column */
    free(block);
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
