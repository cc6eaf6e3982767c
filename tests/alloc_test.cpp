// SPDX-License-Identifier: MIT
// The system allocator behind params_malloc, Realloc and params_free:
// blocks keep their bytes through every kind of growth, the line buffer's
// 1024-byte steps find the room kept to spare, a refused growth leaves the
// block as it was, under AddressSanitizer the spare is out of bounds, and a
// parse gives back every block it took.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "host/host.h"
#include "params/params.h"

#if defined(__SANITIZE_ADDRESS__)
#define ALLOC_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOC_TEST_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ALLOC_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ALLOC_TEST_TSAN 1
#endif
#endif

// A request no process can have must come back as null, as it does without
// the sanitizers, rather than end the run.
#ifdef ALLOC_TEST_ASAN
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif
#ifdef ALLOC_TEST_TSAN
extern "C" const char *__tsan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace {

constexpr size_t kStep = 1024;

// A byte that depends on its position and on the block, so that a block
// that lost, moved or mixed up its bytes is caught.
unsigned char PatternAt(size_t i, unsigned seed) {
    return static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 12)) & 0xFF);
}

void Fill(unsigned char *block, size_t from, size_t to, unsigned seed) {
    for (size_t i = from; i < to; ++i)
        block[i] = PatternAt(i, seed);
}

// The index of the first byte that is not the pattern's, or `size`.
size_t FirstWrong(const unsigned char *block, size_t size, unsigned seed) {
    for (size_t i = 0; i < size; ++i)
        if (block[i] != PatternAt(i, seed))
            return i;
    return size;
}

// Grows a block the way the parser grows its line buffer, one step at a
// time from `from` to `to` bytes, writing each new step; returns the block,
// or null (with a test failure) when a step failed.
unsigned char *GrowByStepsTo(unsigned char *block, size_t from, size_t to,
                             unsigned seed) {
    for (size_t size = from + kStep; size <= to; size += kStep) {
        auto *grown = static_cast<unsigned char *>(Realloc(block, size));
        if (grown == nullptr) {
            ADD_FAILURE() << "growth to " << size << " failed";
            params_free(block);
            return nullptr;
        }
        block = grown;
        Fill(block, size - kStep, size, seed);
    }
    return block;
}

// From 1 KB to past 3 MB in 1 KB steps, across the size where malloc
// starts mapping blocks of their own: no byte may change on the way.
TEST(SystemAllocator, GrowthByStepsKeepsEveryByte) {
    const size_t last = size_t{3} * 1024 * 1024 + 7 * kStep;
    auto *block = static_cast<unsigned char *>(params_malloc(kStep));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, kStep, 1);
    block = GrowByStepsTo(block, kStep, last, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(FirstWrong(block, last, 1), last);
    params_free(block);
}

// While the room kept by the last growth lasts, a step hands back the same
// block without asking malloc; so over 4 MB of 1 KB steps only a few of
// the 4096 steps find no room. Only glibc tells a block's room.
TEST(SystemAllocator, StepsFindTheRoomKeptToSpare) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "no malloc_usable_size on this platform";
#else
    const size_t last = size_t{4} * 1024 * 1024;
    auto *block = static_cast<unsigned char *>(params_malloc(kStep));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, kStep, 2);
    long without_room = 0;
    long moved_with_room = 0;
    for (size_t size = 2 * kStep; size <= last; size += kStep) {
        const bool room = malloc_usable_size(block) >= size;
        auto *grown = static_cast<unsigned char *>(Realloc(block, size));
        ASSERT_NE(grown, nullptr) << "growth to " << size;
        if (!room)
            ++without_room;
        else if (grown != block)
            ++moved_with_room;
        block = grown;
        Fill(block, size - kStep, size, 2);
    }
    EXPECT_EQ(moved_with_room, 0);
    // Half as much again each time: about log1.5(4096), 21 growths.
    EXPECT_GT(without_room, 0);
    EXPECT_LE(without_room, 40);
    EXPECT_EQ(FirstWrong(block, last, 2), last);
    params_free(block);
#endif
}

// Sizes past what malloc can hand out: past PTRDIFF_MAX (no object may be
// that large), so close to SIZE_MAX that the spare does not fit, and on a
// 64-bit system more than its address space. The old block must keep its
// bytes and stay usable.
TEST(SystemAllocator, ARefusedGrowthLeavesTheBlockAsItWas) {
    std::vector<size_t> sizes = {size_t{PTRDIFF_MAX} + 1, SIZE_MAX - 8};
    if (sizeof(void *) == 8)
        sizes.push_back(SIZE_MAX / 16);
    for (size_t huge : sizes) {
        SCOPED_TRACE(huge);
        auto *block = static_cast<unsigned char *>(params_malloc(3 * kStep));
        ASSERT_NE(block, nullptr);
        Fill(block, 0, 3 * kStep, 3);
        EXPECT_EQ(Realloc(block, huge), nullptr);
        EXPECT_EQ(FirstWrong(block, 3 * kStep, 3), 3 * kStep);
        block = GrowByStepsTo(block, 3 * kStep, 6 * kStep, 3);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(FirstWrong(block, 6 * kStep, 3), 6 * kStep);
        params_free(block);
    }
}

TEST(SystemAllocator, OneJumpFromSmallToLargeKeepsTheBytes) {
    auto *block = static_cast<unsigned char *>(params_malloc(5000));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, 5000, 4);
    const size_t large = size_t{5} * 1024 * 1024;
    auto *grown = static_cast<unsigned char *>(Realloc(block, large));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(FirstWrong(grown, 5000, 4), 5000u);
    grown[large - 1] = 0x5A; // the whole size asked for is there
    EXPECT_EQ(grown[large - 1], 0x5A);
    params_free(grown);
}

TEST(SystemAllocator, ALargeBlockAskedForLessKeepsItsBytes) {
    const size_t size = size_t{600} * 1024;
    auto *block = static_cast<unsigned char *>(params_malloc(size));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, size, 5);
    auto *same = static_cast<unsigned char *>(Realloc(block, 300 * 1024));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(FirstWrong(same, 300 * 1024, 5), size_t{300} * 1024);
    params_free(same);
}

// In a 32-bit process the room to spare may not fit in the address space
// when the block itself still does: the growth must not fail for it.
TEST(SystemAllocator, AGrowthThatFitsOnlyWithoutSpareRoomSucceeds) {
    if (sizeof(void *) != 4)
        GTEST_SKIP() << "only a 32-bit address space runs short";
    const size_t huge = size_t{2000} * 1024 * 1024;
    auto *block =
        static_cast<unsigned char *>(params_malloc(size_t{128} * 1024));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, 4096, 6);
    auto *grown = static_cast<unsigned char *>(Realloc(block, huge));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(FirstWrong(grown, 4096, 6), 4096u);
    grown[huge - 1] = 1; // the end of what was asked for is there
    params_free(grown);
}

// The room kept to spare is not the caller's: one byte past the size asked
// for is an overflow, whether the growth moved the block or found the room.
TEST(SystemAllocatorDeathTest, AByteBeyondTheAskedSizeIsReported) {
#ifndef ALLOC_TEST_ASAN
    GTEST_SKIP() << "needs AddressSanitizer";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char *name;
        std::vector<size_t> growths; // from a 1 KB block
    };
    const Row rows[] = {
        {"a growth that moved the block", {64 * kStep}},
        {"a step within the spare", {64 * kStep, 65 * kStep}},
        {"an odd size within the spare", {64 * kStep, 65 * kStep + 3}},
        {"a shrink within the block", {64 * kStep, 10 * kStep + 3}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto *block = static_cast<unsigned char *>(params_malloc(kStep));
        ASSERT_NE(block, nullptr);
        for (size_t size : row.growths) {
            block = static_cast<unsigned char *>(Realloc(block, size));
            ASSERT_NE(block, nullptr);
        }
        const size_t size = row.growths.back();
        volatile unsigned char *v = block;
        v[size - 1] = 1; // the last byte asked for is there
        EXPECT_DEATH(v[size] = 1, "use-after-poison|heap-buffer-overflow");
        params_free(block);
    }
#endif
}

// Nothing is kept for later, so releasing is never needed and always safe:
// with no block, with one live, and after it is freed.
TEST(SystemAllocator, ReleaseMemoryIsCallableAnyTime) {
    params_release_memory();
    auto *block = static_cast<unsigned char *>(params_malloc(200 * kStep));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, 200 * kStep, 7);
    params_release_memory();
    EXPECT_EQ(FirstWrong(block, 200 * kStep, 7), 200 * kStep);
    params_free(block);
    params_release_memory();
}

// Several threads taking, growing and freeing large blocks at once, as
// parses on several threads do: each thread's bytes stay its own.
TEST(SystemAllocator, ThreadsGrowAndFreeLargeBlocksAtOnce) {
    constexpr unsigned kThreads = 6;
    std::vector<std::thread> threads;
    std::vector<size_t> wrong(kThreads, 0);
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (unsigned round = 0; round < 6; ++round) {
                const unsigned seed = t * 16 + round;
                const size_t last = (t % 2 ? 300 : 2200) * kStep;
                auto *block =
                    static_cast<unsigned char *>(params_malloc(kStep));
                if (block == nullptr) {
                    wrong[t] = 1;
                    return;
                }
                Fill(block, 0, kStep, seed);
                block = GrowByStepsTo(block, kStep, last, seed);
                if (block == nullptr) {
                    wrong[t] = 1;
                    return;
                }
                if (FirstWrong(block, last, seed) != last)
                    wrong[t] = 1;
                params_free(block);
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (unsigned t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0u) << "thread " << t;
}

// A host's allocator that wraps the exported system one and keeps the set
// of blocks that are live.
struct Tracked {
    std::set<void *> live;
    long mallocs = 0, reallocs = 0;

    static void *Malloc(void *user, size_t size) {
        auto *self = static_cast<Tracked *>(user);
        void *p = params_system_allocator.malloc_fn(nullptr, size);
        if (p != nullptr) {
            self->live.insert(p);
            ++self->mallocs;
        }
        return p;
    }
    static void *Realloc(void *user, void *block, size_t size) {
        auto *self = static_cast<Tracked *>(user);
        void *p = params_system_allocator.realloc_fn(nullptr, block, size);
        if (p != nullptr) {
            self->live.erase(block);
            self->live.insert(p);
            ++self->reallocs;
        }
        return p;
    }
    static void Free(void *user, void *block) {
        auto *self = static_cast<Tracked *>(user);
        self->live.erase(block);
        params_system_allocator.free_fn(nullptr, block);
    }
};

std::vector<size_t> value_lengths;
int NoteSection(char *) {
    params_release_memory(); // during a parse, on its blocks
    return 1;
}
int NoteValue(char *, char *value) {
    value_lengths.push_back(std::string(value).size());
    return 1;
}

// A file with a 200 KB line: the record, the file's bytes and the line
// buffer grown past 200 KB all go back by the end of the parse.
TEST(SystemAllocator, AParseGivesBackEveryBlock) {
    const std::string path =
        ::testing::TempDir() + "params_alloc_test_long_line.conf";
    const size_t long_value = size_t{200} * 1024;
    {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string text =
            "[s]\nkey = " + std::string(long_value, 'v') + "\nshort = 1\n";
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    }
    Tracked tracked;
    const params_allocator wrapper = {Tracked::Malloc, Tracked::Realloc,
                                      Tracked::Free, &tracked};
    params_set_allocator(&wrapper);
    value_lengths.clear();
    const int result = pm_process(path.c_str(), NoteSection, NoteValue);
    params_set_allocator(nullptr);
    std::remove(path.c_str());

    EXPECT_EQ(result, 1);
    EXPECT_EQ(value_lengths, (std::vector<size_t>{long_value, 1}));
    EXPECT_GE(tracked.mallocs, 3); // the record, the bytes, the buffer
    EXPECT_GE(tracked.reallocs, static_cast<long>(long_value / kStep) - 1);
    EXPECT_TRUE(tracked.live.empty()) << tracked.live.size() << " still live";
}

} // namespace
