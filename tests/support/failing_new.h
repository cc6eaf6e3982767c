// SPDX-License-Identifier: MIT
// For the tests that make operator new fail: a replacement of the global
// operator new that throws at the call numbered `fail_at` while `counting`,
// and the host's blocks counted without operator new (HostBlocks). It
// defines the replacement, so one file of a test executable includes it,
// and that executable holds nothing else.
#ifndef PARAMS_TEST_FAILING_NEW_H
#define PARAMS_TEST_FAILING_NEW_H

#include <cstdlib>
#include <new>

#include "host/alloc.h"

namespace {

// Counts operator new calls while `counting`; the call numbered `fail_at`
// throws.
bool counting = false;
long calls = 0;
long fail_at = 0;

} // namespace

void *operator new(std::size_t size) {
    if (counting && ++calls == fail_at)
        throw std::bad_alloc();
    if (void *p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }

// Out of line, so that the compiler, which sees a new and a free() meet,
// does not take them for a mismatch.
[[gnu::noinline]] static void Release(void *p) noexcept { std::free(p); }
void operator delete(void *p) noexcept { Release(p); }
void operator delete[](void *p) noexcept { Release(p); }
void operator delete(void *p, std::size_t) noexcept { Release(p); }
void operator delete[](void *p, std::size_t) noexcept { Release(p); }

namespace {

// The host's blocks, counted without operator new (the counting
// allocator of the other tests keeps its log in containers).
long live_blocks = 0;

void *HostMalloc(void *, size_t size) {
    void *p = std::malloc(size != 0 ? size : 1);
    live_blocks += p != nullptr ? 1 : 0;
    return p;
}
void *HostRealloc(void *, void *block, size_t size) {
    void *p = std::realloc(block, size != 0 ? size : 1);
    live_blocks += p != nullptr && block == nullptr ? 1 : 0;
    return p;
}
void HostFree(void *, void *block) {
    live_blocks -= block != nullptr ? 1 : 0;
    std::free(block);
}

class HostBlocks {
  public:
    HostBlocks() {
        const params_allocator a = {HostMalloc, HostRealloc, HostFree, nullptr};
        params_set_allocator(&a);
        live_blocks = 0;
    }
    ~HostBlocks() { params_set_allocator(nullptr); }
    HostBlocks(const HostBlocks &) = delete;
    HostBlocks &operator=(const HostBlocks &) = delete;
    long live() const { return live_blocks; }
};

} // namespace

#endif // PARAMS_TEST_FAILING_NEW_H
