#include "host/alloc.h"

namespace {

/* The allocator installed by the host, or null for the system's. A pointer
 * rather than a copy of the system's table, so that it is valid before any
 * constructor has run. */
params_allocator installed_copy;
const params_allocator *installed = nullptr;

const params_allocator &Active() {
    return installed != nullptr ? *installed : params_system_allocator;
}

} // namespace

extern "C" void params_set_allocator(const params_allocator *alloc) {
    if (alloc == nullptr) {
        installed = nullptr;
        return;
    }
    installed_copy = *alloc;
    installed = &installed_copy;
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
