#include "host/alloc.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

void *SystemMalloc(void *, size_t size) { return std::malloc(size); }
/* The line buffer grows by small fixed steps; asking the system for a
 * geometric size behind them (half as much again as asked) makes most steps
 * find the room already there, so a long line costs a few reallocations
 * instead of one per step. The spare room is address space more than
 * memory: pages that are never written are never made resident. */
void *SystemRealloc(void *, void *block, size_t size) {
#if defined(__GLIBC__)
    if (block != nullptr && malloc_usable_size(block) >= size)
        return block;
    const size_t spare = size / 2;
    if (block != nullptr && size >= size_t{64} * 1024 &&
        spare <= SIZE_MAX - size) {
        void *grown = std::realloc(block, size + spare);
        if (grown != nullptr)
            return grown;
    }
#endif
    return std::realloc(block, size);
}
void SystemFree(void *, void *block) { std::free(block); }

const params_allocator kSystemAllocator = {SystemMalloc, SystemRealloc,
                                           SystemFree, nullptr};

params_allocator current = kSystemAllocator;

} // namespace

extern "C" void params_set_allocator(const params_allocator *alloc) {
    current = alloc != nullptr ? *alloc : kSystemAllocator;
}

extern "C" void *params_malloc(size_t size) {
    return current.malloc_fn(current.user, size);
}

extern "C" void params_free(void *block) {
    if (block != nullptr)
        current.free_fn(current.user, block);
}

extern "C" void *Realloc(void *block, size_t size) {
    return current.realloc_fn(current.user, block, size);
}
