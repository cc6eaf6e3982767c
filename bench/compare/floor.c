/* The floor: read each file whole (fstat for the size, then read until the
 * end) and count its newlines with memchr. No parser can do less. */
#include <fcntl.h>
#include <unistd.h>

#include "driver.h"

static int parse(const char *path, struct driver_counts *c) {
    struct stat st;
    char *block;
    size_t size, got = 0;
    const char *p, *end;
    int fd = open(path, O_RDONLY);
    if (fd < 0 || fstat(fd, &st) != 0) {
        driver_fail(c, "cannot open");
        return 0;
    }
    size = (size_t)st.st_size;
    block = malloc(size + 1);
    for (;;) {
        ssize_t n = read(fd, block + got, size + 1 - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    for (p = block, end = block + got;
         (p = memchr(p, '\n', (size_t)(end - p))) != NULL; ++p)
        c->pairs++; /* newlines, in the pairs column */
    free(block);
    return 1;
}

int main(int argc, char **argv) { return driver_main(argc, argv, parse); }
