// SPDX-License-Identifier: MIT
/*
 * The allocator seam, and the system allocator behind it when the host
 * installs none: malloc and free, and a realloc that keeps room to spare,
 * because the line buffer grows 1024 bytes a step and a long line would
 * otherwise copy itself on every step that malloc cannot extend in place.
 * Large freed blocks are kept for the thread's next parse, up to a limit
 * (kept_blocks.h), so that a parse of a long line does not fault the pages
 * of its buffer in again each time; the parser still asks for every block
 * and growth step, so a host's allocator sees them all.
 */
#include "host/alloc.h"
#include "host/internal.h"
#include "host/kept_blocks.h"

#include <atomic>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#define PARAMS_USABLE_SIZE 1
#endif

#include "host/asan.h"

namespace {

/* The allocator installed by the host, or null for the system's. A pointer
 * rather than a copy of the system's table, so that it is valid before any
 * constructor has run. Each install writes the copy that the one before
 * did not, so that a call that read the pointer just before an install
 * still reads a whole table. */
params_allocator installed_copies[2];
int next_copy = 0;
std::atomic<const params_allocator *> installed{nullptr};

/* Outermost parses running now, on every thread, or kInstalling while an
 * allocator is being installed: a parse that starts then waits for the
 * install to end, so that no parse ever sees two allocators. */
constexpr int kInstalling = -1;
std::atomic<int> parses_running{0};

/* How deeply the calling thread is inside parses (a handler may start
 * one): only the outermost counts. */
thread_local int parse_depth = 0;

const params_allocator &Active() {
    const params_allocator *a = installed.load(std::memory_order_acquire);
    return a != nullptr ? *a : params_system_allocator;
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

/* Moves a block's bytes into a kept block that has room for `size`, or
 * returns null when none has. */
void *MoveIntoKeptBlock(void *block, size_t size) {
    size_t room = 0;
    void *kept = params::host::TakeKeptBlock(size, &room);
    if (kept == nullptr)
        return nullptr;
    HandOut(kept, size);
    if (block != nullptr) {
        size_t old = malloc_usable_size(block);
#ifdef PARAMS_ASAN
        __asan_unpoison_memory_region(block, old); /* its spare too */
#endif
        std::memcpy(kept, block, old < size ? old : size);
        std::free(block);
    }
    return kept;
}

void *SystemRealloc(void *, void *block, size_t size) {
    if (block != nullptr && malloc_usable_size(block) >= size)
        return HandOut(block, size);
    if (void *kept = MoveIntoKeptBlock(block, size))
        return kept;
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

void *SystemMalloc(void *, size_t size) {
    if (size >= params::host::kKeptBlockMin)
        if (void *kept = MoveIntoKeptBlock(nullptr, size))
            return kept;
    return std::malloc(size);
}

void SystemFree(void *, void *block) {
    if (!params::host::KeepBlock(block, malloc_usable_size(block)))
        std::free(block);
}

#else /* no way to ask a block's room: let realloc decide */

void *SystemRealloc(void *, void *block, size_t size) {
    return std::realloc(block, size);
}
void *SystemMalloc(void *, size_t size) { return std::malloc(size); }
void SystemFree(void *, void *block) { std::free(block); }

#endif

} // namespace

extern "C" const params_allocator params_system_allocator = {
    SystemMalloc, SystemRealloc, SystemFree, nullptr};

extern "C" void params_parse_started(void) {
    if (parse_depth++ != 0)
        return;
    int running = parses_running.load(std::memory_order_relaxed);
    for (;;) {
        if (running == kInstalling) {
            std::this_thread::yield();
            running = parses_running.load(std::memory_order_relaxed);
        } else if (parses_running.compare_exchange_weak(
                       running, running + 1, std::memory_order_acquire,
                       std::memory_order_relaxed)) {
            return;
        }
    }
}

extern "C" void params_parse_finished(void) {
    if (--parse_depth == 0)
        parses_running.fetch_sub(1, std::memory_order_release);
}

/* The check that no parse runs and the install are one step: a parse
 * that starts meanwhile waits (params_parse_started). */
extern "C" int params_set_allocator(const params_allocator *alloc) {
    int idle = 0;
    if (!parses_running.compare_exchange_strong(idle, kInstalling,
                                                std::memory_order_acquire))
        return 0;
    const params_allocator *now = nullptr;
    if (alloc != nullptr) {
        installed_copies[next_copy] = *alloc;
        now = &installed_copies[next_copy];
        next_copy ^= 1;
    }
    installed.store(now, std::memory_order_release);
    parses_running.store(0, std::memory_order_release);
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
