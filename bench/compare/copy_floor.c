/* SPDX-License-Identifier: MIT */
/* The copy floor: the floor's read, then one copy of the bytes into a
 * second block and one pass over the copy (memchr for newlines, as a host's
 * strlen of each value would read it). A parser that hands its values over
 * in a buffer of its own does at least this much, so on the long lines it
 * shows how much of the gap to the floor is the copy itself. Both blocks are
 * kept from one run to the next, so that no page fault adds to its time. */
#include "driver.h"

static char *block, *copy;
static size_t capacity;

/* Makes both blocks hold at least n bytes. They start on a cache line, as
 * the parser's large blocks do: the kernel's copy into a block that does
 * not can take several times as long. */
static int reserve(size_t n) {
    if (n <= capacity)
        return 1;
    free(block);
    free(copy);
    capacity = 0;
    block = copy = NULL;
    if (posix_memalign((void **)&block, 64, n) != 0 ||
        posix_memalign((void **)&copy, 64, n) != 0)
        return 0;
    capacity = n;
    return 1;
}

static int parse(const char *path, struct driver_counts *c) {
    size_t size, got;
    const char *p, *end;
    int fd = driver_open_sized(path, &size, c);
    if (fd < 0)
        return 0;
    if (!reserve(size + 1)) {
        close(fd);
        driver_fail(c, "out of memory");
        return 0;
    }
    got = driver_read_all(fd, block, size + 1);
    memcpy(copy, block, got);
    for (p = copy, end = copy + got;
         (p = memchr(p, '\n', (size_t)(end - p))) != NULL; ++p)
        c->pairs++; /* newlines, in the pairs column */
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
