// SPDX-License-Identifier: MIT
#include "host/loadfile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <unistd.h>

#include "host/alloc.h"
#include "host/internal.h"

namespace {

params_file_loader loader = nullptr;
void *loader_user = nullptr;
std::atomic<size_t> max_file_size{0};
/* A params_parse() call's own maximum, while it runs on this thread. */
thread_local size_t thread_max_file_size = 0;

/* The maximum size that this thread's loads keep to; 0: none. */
size_t MaxFileSize() {
    if (thread_max_file_size != 0)
        return thread_max_file_size;
    return max_file_size.load(std::memory_order_relaxed);
}

/* Whether a file of n bytes passes the maximum size. */
bool TooLarge(size_t n) {
    const size_t max = MaxFileSize();
    return max != 0 && n > max;
}

/* A growable block from the params allocator. It never uses Realloc, so
 * that the line buffer's growth steps are the only calls that Realloc sees. */
struct Block {
    char *data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

bool Reserve(Block *b, size_t capacity) {
    char *bigger = static_cast<char *>(params_malloc(capacity));
    if (bigger == nullptr) {
        errno = ENOMEM;
        return false;
    }
    if (b->length > 0)
        std::memcpy(bigger, b->data, b->length);
    params_free(b->data);
    b->data = bigger;
    b->capacity = capacity;
    return true;
}

/* Appends n bytes, growing geometrically. */
bool Append(Block *b, const char *bytes, size_t n) {
    if (n > SIZE_MAX - 1 - b->length) {
        errno = ENOMEM;
        return false;
    }
    if (TooLarge(b->length + n)) {
        errno = EFBIG;
        return false;
    }
    if (b->length + n + 1 > b->capacity) {
        size_t want = b->capacity < 4096 ? 4096 : b->capacity;
        while (want < b->length + n + 1)
            want = want > SIZE_MAX / 2 ? b->length + n + 1 : want * 2;
        /* Never more than the largest file that may load, and its NUL. */
        const size_t max = MaxFileSize();
        if (max != 0 && want - 1 > max) /* max + 1 wraps for SIZE_MAX */
            want = max + 1;
        if (!Reserve(b, want))
            return false;
    }
    std::memcpy(b->data + b->length, bytes, n);
    b->length += n;
    return true;
}

long long ReadRetrying(int fd, char *into, size_t n) {
    long long got;
    do
        got = params_read_some(fd, into, n);
    while (got < 0 && errno == EINTR);
    return got;
}

/* Reads everything from fd into b. The first read goes straight into the
 * block when it was sized from fstat; the rest goes through a small chunk,
 * so that a regular file costs one allocation and no copy. */
bool ReadAll(int fd, Block *b) {
    while (b->length + 1 < b->capacity) {
        const long long got =
            ReadRetrying(fd, b->data + b->length, b->capacity - 1 - b->length);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        b->length += static_cast<size_t>(got);
        if (TooLarge(b->length)) {
            errno = EFBIG;
            return false;
        }
    }
    char chunk[65536];
    for (;;) {
        const long long got = ReadRetrying(fd, chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!Append(b, chunk, static_cast<size_t>(got)))
            return false;
    }
}

int OpenRetrying(const char *fname) {
    int fd;
    do
        fd = params_open_for_reading(fname);
    while (fd < 0 && errno == EINTR);
    return fd;
}

/* Sizes the first block from fstat for a regular file. */
bool PrepareBlock(int fd, Block *b) {
    params_file_facts st;
    if (params_examine_descriptor(fd, &st) != 0)
        return false;
    if (st.directory != 0) {
        errno = EISDIR;
        return false;
    }
    size_t capacity = 4096;
    if (st.regular != 0 && st.size > 0) {
        if (st.size >= SIZE_MAX || TooLarge(static_cast<size_t>(st.size))) {
            errno = EFBIG;
            return false;
        }
        capacity = static_cast<size_t>(st.size) + 1;
    }
    return Reserve(b, capacity);
}

} // namespace

extern "C" char *params_load_file_from_disk(const char *fname, size_t *size) {
    const int fd = OpenRetrying(fname);
    if (fd < 0)
        return nullptr;

    Block b;
    const bool ok = PrepareBlock(fd, &b) && ReadAll(fd, &b);
    const int err = errno;
    close(fd);
    if (!ok) {
        params_free(b.data);
        errno = err;
        return nullptr;
    }
    b.data[b.length] = '\0';
    *size = b.length;
    return b.data;
}

extern "C" char *file_load(const char *fname, size_t *size) {
    if (loader != nullptr)
        return loader(loader_user, fname, size);
    return params_load_file_from_disk(fname, size);
}

extern "C" char *params_file_load_limited(const char *fname, size_t max_bytes,
                                          size_t *size) {
    /* 0 is no limit here, as for the process-wide maximum; the thread's
     * own 0 would mean "not set". */
    const ParamsThreadFileSize limit(max_bytes != 0 ? max_bytes : SIZE_MAX);
    return file_load(fname, size);
}

extern "C" void params_set_max_file_size(size_t max_bytes) {
    max_file_size.store(max_bytes, std::memory_order_relaxed);
}

extern "C" size_t params_max_file_size(void) {
    return max_file_size.load(std::memory_order_relaxed);
}

extern "C" size_t params_set_thread_max_file_size(size_t max_bytes) {
    const size_t outer = thread_max_file_size;
    thread_max_file_size = max_bytes;
    return outer;
}

extern "C" void params_set_file_loader(params_file_loader new_loader,
                                       void *user) {
    loader = new_loader;
    loader_user = new_loader != nullptr ? user : nullptr;
}
