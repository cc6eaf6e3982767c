// SPDX-License-Identifier: MIT
/*
 * A few large freed blocks per thread, kept for the next parse up to a
 * limit that the host sets (params_set_kept_memory). Each thread keeps its
 * own, so that taking and keeping need no lock, and gives them back when it
 * ends or calls params_release_memory().
 */
#include "host/kept_blocks.h"

#include "host/alloc.h"

#include <atomic>
#include <cstdlib>

#include "host/asan.h"

namespace params {
namespace host {
namespace {

std::atomic<size_t> kept_limit{PARAMS_DEFAULT_KEPT_MEMORY};

/* A parse keeps at most its file's bytes and its line buffer, and a nested
 * one adds its own file: a few slots are enough. */
constexpr int kSlots = 4;

struct Kept {
    void *block[kSlots];
    size_t room[kSlots];
    size_t bytes;
    bool ended; /* the thread is ending: keep nothing more */
};

/* Plain data, so that it stays usable while the thread's other objects
 * are destroyed; the guard below empties it then. */
thread_local Kept kept;

struct GiveBackAtThreadExit {
    ~GiveBackAtThreadExit() {
        ReleaseKeptBlocks();
        kept.ended = true;
    }
};
thread_local GiveBackAtThreadExit give_back_at_exit;

} // namespace

void *TakeKeptBlock(size_t size, size_t *room) {
    int best = -1;
    for (int i = 0; i < kSlots; ++i)
        if (kept.block[i] != nullptr && kept.room[i] >= size &&
            (best < 0 || kept.room[i] < kept.room[best]))
            best = i;
    if (best < 0)
        return nullptr;
    void *block = kept.block[best];
    *room = kept.room[best];
    kept.block[best] = nullptr;
    kept.bytes -= *room;
    return block;
}

bool KeepBlock(void *block, size_t room) {
    const size_t limit = kept_limit.load(std::memory_order_relaxed);
    if (kept.ended || room < kKeptBlockMin || room > limit ||
        kept.bytes > limit - room)
        return false;
    for (int i = 0; i < kSlots; ++i) {
        if (kept.block[i] != nullptr)
            continue;
        /* Only the thread's first use of the keep registers its guard. */
        (void)&give_back_at_exit;
#ifdef PARAMS_ASAN
        __asan_poison_memory_region(block, room); /* freed, as far as the
                                                     caller can tell */
#endif
        kept.block[i] = block;
        kept.room[i] = room;
        kept.bytes += room;
        return true;
    }
    return false;
}

void ReleaseKeptBlocks() {
    for (int i = 0; i < kSlots; ++i) {
        if (kept.block[i] == nullptr)
            continue;
#ifdef PARAMS_ASAN
        __asan_unpoison_memory_region(kept.block[i], kept.room[i]);
#endif
        std::free(kept.block[i]);
        kept.block[i] = nullptr;
    }
    kept.bytes = 0;
}

size_t KeptBytes() { return kept.bytes; }

} // namespace host
} // namespace params

extern "C" size_t params_set_kept_memory(size_t max_bytes) {
    const size_t old = params::host::kept_limit.exchange(max_bytes);
    if (params::host::KeptBytes() > max_bytes)
        params::host::ReleaseKeptBlocks();
    return old;
}

extern "C" size_t params_kept_memory(void) { return params::host::KeptBytes(); }

extern "C" void params_release_memory(void) {
    params::host::ReleaseKeptBlocks();
}
