/* The copy floor: the floor's read, then one copy of the bytes into a
 * second block and one pass over the copy (memchr for newlines, as a host's
 * strlen of each value would read it). A parser that hands its values over
 * in a buffer of its own does at least this much, so on the long lines it
 * shows how much of the gap to the floor is the copy itself. */
#include <fcntl.h>
#include <unistd.h>

#include "driver.h"

static int parse(const char *path, struct driver_counts *c) {
    struct stat st;
    char *block, *copy;
    size_t size, got = 0;
    const char *p, *end;
    int fd = open(path, O_RDONLY);
    if (fd < 0 || fstat(fd, &st) != 0) {
        driver_fail(c, "cannot open");
        return 0;
    }
    size = (size_t)st.st_size;
    block = malloc(size + 1);
    copy = malloc(size + 1);
    if (block == NULL || copy == NULL) {
        close(fd);
        free(block);
        free(copy);
        driver_fail(c, "out of memory");
        return 0;
    }
    for (;;) {
        ssize_t n = read(fd, block + got, size + 1 - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    memcpy(copy, block, got);
    for (p = copy, end = copy + got;
         (p = memchr(p, '\n', (size_t)(end - p))) != NULL; ++p)
        c->pairs++; /* newlines, in the pairs column */
    free(copy);
    free(block);
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
