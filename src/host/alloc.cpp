#include "host/alloc.h"

#include <cstdlib>

namespace {

void *SystemMalloc(void *, size_t size) { return std::malloc(size); }
void *SystemRealloc(void *, void *block, size_t size) {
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
