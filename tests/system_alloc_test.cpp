// The system allocator behind params_malloc, Realloc and params_free: blocks
// keep their bytes through every kind of growth (within malloc, from malloc
// into a mapping of their own, within a mapping and by moving it), a freed
// large block is found again by the next parse, and all of it holds up when
// threads use it at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "host/host.h"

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
// or null (with a test failure) when a step failed or lost bytes.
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

// Only Linux with glibc keeps freed large blocks; elsewhere all is malloc.
bool KeepsFreedBlocks() {
#if defined(__linux__) && defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

// The exported table is the default one: a block freed through it is
// found again through the default.
TEST(SystemAllocator, TheExportedTableIsTheDefault) {
    if (!KeepsFreedBlocks())
        GTEST_SKIP() << "no kept blocks on this platform";
    params_release_memory();
    params_set_allocator(&params_system_allocator);
    void *block = params_malloc(size_t{512} * 1024);
    ASSERT_NE(block, nullptr);
    params_free(block);
    params_set_allocator(nullptr);
    void *again = params_malloc(size_t{512} * 1024);
    EXPECT_EQ(again, block);
    params_free(again);
    params_release_memory();
}

// From 1 KB to past 3 MB in 1 KB steps: the block grows within malloc, is
// moved into a mapping, grows within it and moves with it, and crosses the
// size where huge pages are asked for; no byte may change on the way.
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

TEST(SystemAllocator, OneJumpFromSmallToLargeKeepsTheBytes) {
    auto *block = static_cast<unsigned char *>(params_malloc(5000));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, 5000, 2);
    const size_t large = size_t{5} * 1024 * 1024;
    auto *grown = static_cast<unsigned char *>(Realloc(block, large));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(FirstWrong(grown, 5000, 2), 5000u);
    grown[large - 1] = 0x5A; // the whole size asked for is there
    EXPECT_EQ(grown[large - 1], 0x5A);
    params_free(grown);
}

TEST(SystemAllocator, ALargeBlockAskedForLessKeepsItsBytes) {
    const size_t size = size_t{600} * 1024;
    auto *block = static_cast<unsigned char *>(params_malloc(size));
    ASSERT_NE(block, nullptr);
    Fill(block, 0, size, 3);
    auto *same = static_cast<unsigned char *>(Realloc(block, 300 * 1024));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(FirstWrong(same, 300 * 1024, 3), size_t{300} * 1024);
    params_free(same);
}

// A host that parses the same large file again gets the block it freed,
// with its pages already in memory, until it asks for them to be released.
TEST(SystemAllocator, AFreedLargeBlockServesTheNextParse) {
    if (!KeepsFreedBlocks())
        GTEST_SKIP() << "no kept blocks on this platform";
    params_release_memory();
    const size_t size = size_t{1} * 1024 * 1024;
    void *first = params_malloc(size);
    ASSERT_NE(first, nullptr);
    params_free(first);
    void *again = params_malloc(size);
    EXPECT_EQ(again, first);
    // A smaller request that still needs a large block takes it too.
    params_free(again);
    void *smaller = params_malloc(size / 2);
    EXPECT_EQ(smaller, first);
    params_free(smaller);
    params_release_memory();
}

// Kept blocks are not handed out twice, and a live block is never kept.
TEST(SystemAllocator, KeptBlocksAreHandedOutOnce) {
    params_release_memory();
    const size_t size = size_t{256} * 1024;
    std::vector<unsigned char *> blocks;
    for (unsigned i = 0; i < 4; ++i) {
        blocks.push_back(static_cast<unsigned char *>(params_malloc(size)));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (unsigned char *b : blocks)
        params_free(b);
    std::vector<unsigned char *> again;
    for (unsigned i = 0; i < 4; ++i) {
        again.push_back(static_cast<unsigned char *>(params_malloc(size)));
        ASSERT_NE(again.back(), nullptr);
        Fill(again.back(), 0, size, 10 + i);
    }
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(FirstWrong(again[i], size, 10 + i), size) << "block " << i;
        for (unsigned j = i + 1; j < 4; ++j)
            EXPECT_NE(again[i], again[j]);
    }
    for (unsigned char *b : again)
        params_free(b);
    params_release_memory();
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
    Fill(block, 0, 4096, 20);
    auto *grown = static_cast<unsigned char *>(Realloc(block, huge));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(FirstWrong(grown, 4096, 20), 4096u);
    grown[huge - 1] = 1; // the end of what was asked for is there
    params_free(grown);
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
    params_release_memory();
}

} // namespace
