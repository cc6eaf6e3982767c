/*
 * The system allocator: what params_malloc, Realloc and params_free use
 * when the host installs no allocator of its own.
 *
 * Small blocks go to malloc. On Linux with glibc, blocks of kMappedMin bytes
 * and more (a large file's bytes, the line buffer of a long logical line)
 * get a mapping of their own instead, because:
 *  - the line buffer grows 1024 bytes a step; a mapping grows with mremap,
 *    which moves page tables, never the bytes, and with room to spare, so
 *    most steps cost nothing;
 *  - a mapping of 2 MB or more asks for transparent huge pages, which cut
 *    the page faults that a fresh block costs by up to 512 times;
 *  - a freed mapping is kept for the next parse (at most kCacheSlots of
 *    them and kCacheLimit bytes in all), as malloc keeps the top of its heap:
 *    a host that re-reads its configuration then finds its blocks warm
 *    instead of faulting every page in again. params_release_memory()
 *    unmaps them.
 * Elsewhere, every block goes to malloc.
 */
#include "host/alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__) && defined(__GLIBC__)
#define PARAMS_MAPPED_BLOCKS 1
#include <atomic>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

/* A small block that already has the room (malloc rounds sizes up) stays
 * where it is. */
void *SmallRealloc(void *block, size_t size) {
#if defined(__GLIBC__)
    if (block != nullptr && malloc_usable_size(block) >= size)
        return block;
#endif
    return std::realloc(block, size);
}

#ifdef PARAMS_MAPPED_BLOCKS

constexpr size_t kMappedMin = size_t{64} * 1024;
constexpr size_t kHugePage = size_t{2} * 1024 * 1024;
constexpr int kCacheSlots = 2;
constexpr size_t kCacheLimit = size_t{32} * 1024 * 1024;

/* The start of every mapping; the block follows the header. The live
 * mappings form a list, so that a block can be told from malloc's. */
struct Mapping {
    size_t length; /* bytes mapped, header included */
    Mapping *prev;
    Mapping *next;
};
constexpr size_t kHeader = 64; /* keeps the block 64-byte aligned */
static_assert(sizeof(Mapping) <= kHeader, "the header must fit");

std::mutex mapped_lock; /* guards the list, the cache and their counts */
Mapping *live = nullptr;
std::atomic<int> live_count{0}; /* read without the lock: 0 = none mapped */
Mapping *cached[kCacheSlots] = {};
size_t cached_bytes = 0;

/* Bumped whenever a mapping is freed, so that a thread's note of the last
 * block it grew (below) can tell it is out of date. */
std::atomic<uint64_t> generation{0};
struct GrowHint {
    void *block = nullptr;
    size_t capacity = 0;
    uint64_t generation = 0;
};
thread_local GrowHint hint;

size_t PageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

/* Rounds n up to a whole number of pages; 0 when that overflows. */
size_t PageRound(size_t n) {
    const size_t page = PageSize();
    return n > SIZE_MAX - page ? 0 : (n + page - 1) / page * page;
}

void *BlockOf(Mapping *m) { return reinterpret_cast<char *>(m) + kHeader; }
size_t Capacity(const Mapping *m) { return m->length - kHeader; }

/* A mapping's size for a block of `size` bytes with `spare` more room. */
size_t LengthFor(size_t size, size_t spare) {
    if (size > SIZE_MAX - kHeader - spare)
        return 0;
    return PageRound(kHeader + size + spare);
}

/* Maps `length` bytes, starting on a huge-page boundary when it is that
 * long, and asks for huge pages there. */
Mapping *MapNew(size_t length) {
    const int prot = PROT_READ | PROT_WRITE;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (length < kHugePage) {
        void *p = mmap(nullptr, length, prot, flags, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<Mapping *>(p);
    }
    if (length > SIZE_MAX - kHugePage)
        return nullptr;
    const size_t over = length + kHugePage;
    void *p = mmap(nullptr, over, prot, flags, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    char *raw = static_cast<char *>(p);
    const size_t into = reinterpret_cast<uintptr_t>(raw) % kHugePage;
    const size_t head = into == 0 ? 0 : kHugePage - into;
    char *block = raw + head;
    if (head > 0)
        munmap(raw, head);
    const size_t tail = over - head - length;
    if (tail > 0)
        munmap(block + length, tail);
    madvise(block, length, MADV_HUGEPAGE); /* a hint; refusal is harmless */
    return reinterpret_cast<Mapping *>(block);
}

/* The list of live mappings; called with the lock held. */
void Link(Mapping *m) {
    m->prev = nullptr;
    m->next = live;
    if (live != nullptr)
        live->prev = m;
    live = m;
    live_count.fetch_add(1, std::memory_order_release);
}
void Unlink(Mapping *m) {
    (m->prev != nullptr ? m->prev->next : live) = m->next;
    if (m->next != nullptr)
        m->next->prev = m->prev;
    live_count.fetch_sub(1, std::memory_order_release);
    generation.fetch_add(1, std::memory_order_release);
}
/* After mremap moved a mapping, its neighbours point at the old place. */
void Relink(Mapping *m) {
    (m->prev != nullptr ? m->prev->next : live) = m;
    if (m->next != nullptr)
        m->next->prev = m;
}
Mapping *Find(void *block) {
    for (Mapping *m = live; m != nullptr; m = m->next)
        if (BlockOf(m) == block)
            return m;
    return nullptr;
}

/* The smallest kept mapping that holds `size` bytes, taken out of the
 * cache; null when none does. Called with the lock held. */
Mapping *TakeCached(size_t size) {
    int best = -1;
    for (int i = 0; i < kCacheSlots; ++i)
        if (cached[i] != nullptr && Capacity(cached[i]) >= size &&
            (best < 0 || cached[i]->length < cached[best]->length))
            best = i;
    if (best < 0)
        return nullptr;
    Mapping *m = cached[best];
    cached[best] = nullptr;
    cached_bytes -= m->length;
    return m;
}

/* Keeps a freed mapping for the next parse, making room by unmapping the
 * smallest kept ones, or unmaps it when it is too large to keep. */
void PutCached(Mapping *m) {
    if (m->length > kCacheLimit) {
        munmap(m, m->length);
        return;
    }
    for (;;) {
        int empty = -1;
        int smallest = -1;
        for (int i = 0; i < kCacheSlots; ++i) {
            if (cached[i] == nullptr)
                empty = i;
            else if (smallest < 0 ||
                     cached[i]->length < cached[smallest]->length)
                smallest = i;
        }
        if (empty >= 0 && cached_bytes + m->length <= kCacheLimit) {
            cached[empty] = m;
            cached_bytes += m->length;
            return;
        }
        Mapping *evicted = cached[smallest];
        cached[smallest] = nullptr;
        cached_bytes -= evicted->length;
        munmap(evicted, evicted->length);
    }
}

/* A kept mapping of at least `size` bytes, or a new one with `spare` more
 * room; null when none can be had. Called with the lock held. */
Mapping *Obtain(size_t size, size_t spare) {
    Mapping *m = TakeCached(size);
    if (m == nullptr) {
        const size_t length = LengthFor(size, spare);
        if (length == 0)
            return nullptr;
        m = MapNew(length);
        if (m == nullptr)
            return nullptr;
        m->length = length;
    }
    Link(m);
    return m;
}

void *Remember(Mapping *m) {
    hint.block = BlockOf(m);
    hint.capacity = Capacity(m);
    hint.generation = generation.load(std::memory_order_acquire);
    return hint.block;
}

/* Remaps m to `length` bytes; null when the system refuses. */
Mapping *Remap(Mapping *m, size_t length) {
    if (length == 0)
        return nullptr;
    void *moved = mremap(m, m->length, length, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : static_cast<Mapping *>(moved);
}

/* Grows a mapped block in place or by moving its pages; with room to
 * spare when the address space allows, as it may not in a 32-bit process. */
void *GrowMapped(Mapping *m, size_t size) {
    size_t length = LengthFor(size, size / 2);
    Mapping *moved = Remap(m, length);
    if (moved == nullptr) {
        length = LengthFor(size, 0);
        moved = Remap(m, length);
    }
    if (moved == nullptr)
        return nullptr;
    m = moved;
    m->length = length;
    Relink(m);
    if (length >= kHugePage) /* it may have started smaller */
        madvise(m, length, MADV_HUGEPAGE);
    return Remember(m);
}

/* Moves a malloc block that has outgrown it into a mapping. */
void *SmallToMapped(void *block, size_t size) {
    Mapping *m = Obtain(size, size / 2);
    if (m == nullptr)
        m = Obtain(size, 0);
    if (m == nullptr)
        return nullptr;
    if (block != nullptr) {
        const size_t used = malloc_usable_size(block);
        std::memcpy(BlockOf(m), block, used < size ? used : size);
        std::free(block);
    }
    return Remember(m);
}

void *SystemMalloc(void *, size_t size) {
    if (size >= kMappedMin) {
        std::lock_guard<std::mutex> guard(mapped_lock);
        Mapping *m = Obtain(size, 0);
        if (m != nullptr)
            return Remember(m);
    }
    return std::malloc(size);
}

void *SystemRealloc(void *, void *block, size_t size) {
    if (block != nullptr && block == hint.block && size <= hint.capacity &&
        hint.generation == generation.load(std::memory_order_acquire))
        return block; /* the common growth step of a long line */
    if (block != nullptr && live_count.load(std::memory_order_acquire) > 0) {
        std::lock_guard<std::mutex> guard(mapped_lock);
        if (Mapping *m = Find(block)) {
            if (Capacity(m) >= size)
                return Remember(m);
            return GrowMapped(m, size);
        }
    }
    if (size >= kMappedMin &&
        (block == nullptr || malloc_usable_size(block) < size)) {
        std::lock_guard<std::mutex> guard(mapped_lock);
        if (void *moved = SmallToMapped(block, size))
            return moved;
    }
    return SmallRealloc(block, size);
}

void SystemFree(void *, void *block) {
    if (block != nullptr && live_count.load(std::memory_order_acquire) > 0) {
        std::lock_guard<std::mutex> guard(mapped_lock);
        if (Mapping *m = Find(block)) {
            Unlink(m);
            PutCached(m);
            return;
        }
    }
    std::free(block);
}

void ReleaseCached() {
    std::lock_guard<std::mutex> guard(mapped_lock);
    for (Mapping *&m : cached) {
        if (m != nullptr)
            munmap(m, m->length);
        m = nullptr;
    }
    cached_bytes = 0;
}

#else /* plain malloc everywhere else */

void *SystemMalloc(void *, size_t size) { return std::malloc(size); }
void *SystemRealloc(void *, void *block, size_t size) {
    return SmallRealloc(block, size);
}
void SystemFree(void *, void *block) { std::free(block); }
void ReleaseCached() {}

#endif

} // namespace

extern "C" const params_allocator params_system_allocator = {
    SystemMalloc, SystemRealloc, SystemFree, nullptr};

extern "C" void params_release_memory(void) { ReleaseCached(); }
