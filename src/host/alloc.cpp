// SPDX-License-Identifier: MIT
/*
 * The allocator seam, and the system allocator behind it when the host
 * installs none: malloc and free as they are, and a realloc that keeps room
 * to spare, because the line buffer grows 1024 bytes a step and a long line
 * would otherwise copy itself on every step that malloc cannot extend in
 * place. Nothing is kept between parses: what the parser frees goes back to
 * malloc at once, so the sanitizers and valgrind see every block, and a
 * forked child inherits nothing of ours.
 */
#include "host/alloc.h"
#include "host/internal.h"

#include <atomic>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#define PARAMS_USABLE_SIZE 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PARAMS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARAMS_ASAN 1
#endif
#endif
#ifdef PARAMS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

/* The allocator installed by the host, or null for the system's. A pointer
 * rather than a copy of the system's table, so that it is valid before any
 * constructor has run. */
params_allocator installed_copy;
const params_allocator *installed = nullptr;

/* Outermost parses running now, on every thread. */
std::atomic<int> parses_running{0};

const params_allocator &Active() {
    return installed != nullptr ? *installed : params_system_allocator;
}

#ifdef PARAMS_USABLE_SIZE

/* Makes the first `size` bytes of a block addressable and, under
 * AddressSanitizer, the spare room after them not: the caller asked for
 * `size`, so a write one byte past it is an overflow even though malloc
 * has the room. (ASan's malloc_usable_size is the size its realloc was
 * asked for, spare included, so the spare lies inside the chunk.) */
void *HandOut(void *block, size_t size) {
#ifdef PARAMS_ASAN
    const size_t usable = malloc_usable_size(block);
    __asan_unpoison_memory_region(block, size);
    if (usable > size)
        __asan_poison_memory_region(static_cast<char *>(block) + size,
                                    usable - size);
#else
    (void)size;
#endif
    return block;
}

void *SystemRealloc(void *, void *block, size_t size) {
    if (block != nullptr && malloc_usable_size(block) >= size)
        return HandOut(block, size);
    /* Half as much again, so that the steps that follow find the room; the
     * exact size when the spare does not fit (or is refused). */
    const size_t spare = size / 2;
    if (spare > 0 && size <= SIZE_MAX - spare) {
        if (void *grown = std::realloc(block, size + spare))
            return HandOut(grown, size);
    }
    void *grown = std::realloc(block, size);
    return grown == nullptr ? nullptr : HandOut(grown, size);
}

#else /* no way to ask a block's room: let realloc decide */

void *SystemRealloc(void *, void *block, size_t size) {
    return std::realloc(block, size);
}

#endif

void *SystemMalloc(void *, size_t size) { return std::malloc(size); }
void SystemFree(void *, void *block) { std::free(block); }

} // namespace

extern "C" const params_allocator params_system_allocator = {
    SystemMalloc, SystemRealloc, SystemFree, nullptr};

extern "C" void params_release_memory(void) {}

extern "C" void params_parse_started(void) { parses_running.fetch_add(1); }

extern "C" void params_parse_finished(void) { parses_running.fetch_sub(1); }

extern "C" int params_set_allocator(const params_allocator *alloc) {
    if (parses_running.load() != 0)
        return 0;
    if (alloc == nullptr) {
        installed = nullptr;
        return 1;
    }
    installed_copy = *alloc;
    installed = &installed_copy;
    return 1;
}

extern "C" void *params_malloc(size_t size) {
    const params_allocator &a = Active();
    return a.malloc_fn(a.user, size);
}

extern "C" void params_free(void *block) {
    const params_allocator &a = Active();
    if (block != nullptr)
        a.free_fn(a.user, block);
}

extern "C" void *Realloc(void *block, size_t size) {
    const params_allocator &a = Active();
    return a.realloc_fn(a.user, block, size);
}
