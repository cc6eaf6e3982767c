// fuzz_system_alloc: the system allocator under any sequence of takes,
// resizes (one jump, or 1024-byte steps as the line buffer grows), frees and
// releases of its kept blocks, with sizes on both sides of the point where
// blocks get mappings of their own and of the huge-page size. Every block's
// bytes are checked after every resize and before it is freed; a block that
// lost or mixed up bytes aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"

namespace {

constexpr int kSlots = 8;

struct Slot {
    unsigned char *bytes = nullptr;
    size_t size = 0;
    unsigned seed = 0;
};

// The pattern: a table of a prime length, so that bytes moved by a page or
// by a block's length do not match, laid out twice so that any stretch of
// up to kPeriod bytes of it is contiguous (memcpy and memcmp are fast even
// under the sanitizers, unlike a byte loop over megabytes).
constexpr size_t kPeriod = 4099;
const unsigned char *Pattern() {
    static unsigned char table[2 * kPeriod];
    static bool made = false;
    if (!made) {
        uint32_t x = 12345;
        for (size_t i = 0; i < kPeriod; ++i) {
            x = x * 1103515245u + 12345u;
            table[i] = table[i + kPeriod] = static_cast<unsigned char>(x >> 23);
        }
        made = true;
    }
    return table;
}

// Calls f(at, pattern, n) for the stretches of [from, to) of a block.
template <class F>
void ForStretches(const Slot &s, size_t from, size_t to, F f) {
    for (size_t at = from; at < to;) {
        const size_t offset = (at + s.seed * 977) % kPeriod;
        const size_t n = to - at < kPeriod ? to - at : kPeriod;
        f(at, Pattern() + offset, n);
        at += n;
    }
}

void Fill(Slot &s, size_t from) {
    ForStretches(s, from, s.size,
                 [&s](size_t at, const unsigned char *p, size_t n) {
                     std::memcpy(s.bytes + at, p, n);
                 });
}

void CheckRange(const Slot &s, size_t from, size_t to) {
    ForStretches(
        s, from, to, [&s](size_t at, const unsigned char *p, size_t n) {
            if (std::memcmp(s.bytes + at, p, n) != 0) {
                std::fprintf(stderr,
                             "bytes near %zu of a %zu-byte block changed\n", at,
                             s.size);
                std::abort();
            }
        });
}

void Check(const Slot &s, size_t upto) { CheckRange(s, 0, upto); }

// A size in one of several ranges: tiny, small, around the first mapped
// size (64 KB), up to a few MB (across the huge-page size).
size_t SizeFrom(uint8_t range, uint8_t b) {
    switch (range % 4) {
    case 0:
        return b;
    case 1:
        return size_t{b} * 64 + 1;
    case 2:
        return size_t{60} * 1024 + size_t{b} * 32;
    default:
        return size_t{b} * 16 * 1024 + b;
    }
}

void Resize(Slot &s, size_t size) {
    auto *grown = static_cast<unsigned char *>(Realloc(s.bytes, size));
    if (grown == nullptr) { // the old block must be as it was
        Check(s, s.size);
        return;
    }
    const size_t kept = size < s.size ? size : s.size;
    if (grown != s.bytes) {
        s.bytes = grown;
        Check(s, kept);
    } else { /* in place: its head and tail, the rest at the end */
        CheckRange(s, 0, kept < 4096 ? kept : 4096);
        CheckRange(s, kept > 4096 ? kept - 4096 : 0, kept);
    }
    const size_t old = s.size;
    s.size = size;
    Fill(s, old < size ? old : size);
}

void Release(Slot &s) {
    Check(s, s.size);
    params_free(s.bytes);
    s = Slot();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    params_set_allocator(nullptr);
    Slot slots[kSlots];
    unsigned seeds = 0;
    for (size_t at = 0; at + 3 <= size && at < 3 * 64; at += 3) {
        const uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        Slot &s = slots[a % kSlots];
        const size_t want = SizeFrom(a >> 3, b);
        switch (op % 5) {
        case 0: // take a block
            if (s.bytes != nullptr)
                Release(s);
            s.bytes = static_cast<unsigned char *>(params_malloc(want));
            if (s.bytes == nullptr)
                break;
            s.size = want;
            s.seed = ++seeds;
            Fill(s, 0);
            break;
        case 1: // one resize
            if (s.bytes != nullptr && want > 0)
                Resize(s, want);
            break;
        case 2: // grow as the line buffer does, 1024 bytes a step
            if (s.bytes != nullptr)
                for (int step = 0; step <= b % 64; ++step)
                    Resize(s, s.size + 1024);
            break;
        case 3:
            if (s.bytes != nullptr)
                Release(s);
            break;
        default:
            params_release_memory();
            break;
        }
    }
    for (Slot &s : slots)
        if (s.bytes != nullptr)
            Release(s);
    return 0;
}
