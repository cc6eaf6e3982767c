// SPDX-License-Identifier: MIT
// The large blocks that the system allocator keeps for a thread's next
// parse: what a parse of a long line leaves kept, the limit that bounds it
// (0: nothing), params_release_memory() and thread exit giving it back,
// the growth steps a host's allocator sees staying the same on every
// parse, and, under AddressSanitizer, a kept block being out of bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "host/host.h"
#include "params/params.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KEPT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KEPT_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KEPT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEPT_TEST_ASAN 1
#endif
#endif

namespace {

constexpr size_t kMiB = size_t{1} << 20;

#if !defined(__GLIBC__)
#define SKIP_WITHOUT_GLIBC() GTEST_SKIP() << "only glibc tells a block's room"
#else
#define SKIP_WITHOUT_GLIBC() (void)0
#endif

int AnySection(char *) { return 1; }
int AnyValue(char *, char *) { return 1; }

// A file of one section and one value of `value_bytes` bytes, named after
// the test, which runs beside the others in processes of their own.
class LongLineFile {
  public:
    explicit LongLineFile(size_t value_bytes)
        : path_(
              ::testing::TempDir() + "params_kept_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() +
              "_" + std::to_string(value_bytes) + ".conf") {
        const std::string text =
            "[s]\nkey = " + std::string(value_bytes, 'v') + "\n";
        std::FILE *f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr ||
            std::fwrite(text.data(), 1, text.size(), f) != text.size())
            ADD_FAILURE() << "cannot write " << path_;
        if (f != nullptr)
            std::fclose(f);
    }
    ~LongLineFile() { std::remove(path_.c_str()); }
    const char *path() const { return path_.c_str(); }

  private:
    std::string path_;
};

// Each test starts from nothing kept and the default limit, and leaves it so.
class KeptMemory : public ::testing::Test {
  protected:
    void SetUp() override { params_release_memory(); }
    void TearDown() override {
        params_set_kept_memory(PARAMS_DEFAULT_KEPT_MEMORY);
        params_release_memory();
    }
};

TEST_F(KeptMemory, AParseOfALongLineKeepsItsBlocksUpToTheLimit) {
    SKIP_WITHOUT_GLIBC();
    struct Row {
        const char *name;
        size_t limit;
        size_t value_bytes;
        bool keeps; // something is kept after the parse
    };
    const Row rows[] = {
        {"1 MiB line, default limit", PARAMS_DEFAULT_KEPT_MEMORY, kMiB, true},
        {"1 MiB line, limit 0", 0, kMiB, false},
        {"1 MiB line, limit below either block", 512 * 1024, kMiB, false},
        {"10 MiB line, default limit", PARAMS_DEFAULT_KEPT_MEMORY, 10 * kMiB,
         false},
        {"short line", PARAMS_DEFAULT_KEPT_MEMORY, 100, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        params_release_memory();
        params_set_kept_memory(row.limit);
        const LongLineFile file(row.value_bytes);
        ASSERT_EQ(pm_process(file.path(), AnySection, AnyValue), 1);
        EXPECT_LE(params_kept_memory(), row.limit);
        EXPECT_EQ(params_kept_memory() > 0, row.keeps)
            << params_kept_memory() << " bytes kept";
    }
}

TEST_F(KeptMemory, ReleasingOrLoweringTheLimitGivesEverythingBack) {
    SKIP_WITHOUT_GLIBC();
    const LongLineFile file(kMiB);
    ASSERT_EQ(pm_process(file.path(), AnySection, AnyValue), 1);
    ASSERT_GT(params_kept_memory(), kMiB); // the line buffer and the bytes
    params_release_memory();
    EXPECT_EQ(params_kept_memory(), 0u);

    ASSERT_EQ(pm_process(file.path(), AnySection, AnyValue), 1);
    ASSERT_GT(params_kept_memory(), 0u);
    EXPECT_EQ(params_set_kept_memory(0), PARAMS_DEFAULT_KEPT_MEMORY);
    EXPECT_EQ(params_kept_memory(), 0u);
}

// A second parse takes the kept blocks, and a third keeps no more than the
// first did: what is kept does not pile up.
TEST_F(KeptMemory, ParsesOneAfterAnotherReuseWhatIsKept) {
    SKIP_WITHOUT_GLIBC();
    const LongLineFile file(kMiB);
    ASSERT_EQ(pm_process(file.path(), AnySection, AnyValue), 1);
    const size_t after_first = params_kept_memory();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pm_process(file.path(), AnySection, AnyValue), 1);
        EXPECT_EQ(params_kept_memory(), after_first);
    }
}

// What a thread keeps goes back when it ends: the process's allocated
// bytes return to what they were before the thread parsed.
TEST_F(KeptMemory, AThreadThatEndsGivesItsBlocksBack) {
#if !defined(__GLIBC__) || defined(KEPT_TEST_SANITIZED)
    GTEST_SKIP() << "needs glibc's own malloc statistics";
#else
    const LongLineFile file(2 * kMiB);
    auto allocated = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    size_t kept_on_thread = 0;
    const size_t before = allocated();
    std::thread parser([&] {
        if (pm_process(file.path(), AnySection, AnyValue) == 1)
            kept_on_thread = params_kept_memory();
    });
    parser.join();
    const size_t after = allocated();
    EXPECT_GT(kept_on_thread, 2 * kMiB); // it did keep something
    EXPECT_LT(after, before + 256 * 1024)
        << (after - before) << " bytes still allocated";
#endif
}

// A host's allocator that wraps the system one counts what the parser
// asks for: every parse asks for its blocks and every growth step again.
struct Counting {
    long mallocs = 0, reallocs = 0, frees = 0;
    static void *Malloc(void *user, size_t size) {
        ++static_cast<Counting *>(user)->mallocs;
        return params_system_allocator.malloc_fn(nullptr, size);
    }
    static void *Realloc(void *user, void *block, size_t size) {
        ++static_cast<Counting *>(user)->reallocs;
        return params_system_allocator.realloc_fn(nullptr, block, size);
    }
    static void Free(void *user, void *block) {
        ++static_cast<Counting *>(user)->frees;
        params_system_allocator.free_fn(nullptr, block);
    }
};

TEST_F(KeptMemory, EveryParseAsksForTheSameBlocksAndGrowthSteps) {
    const LongLineFile file(300 * 1024);
    Counting first, second;
    for (Counting *count : {&first, &second}) {
        const params_allocator wrapper = {Counting::Malloc, Counting::Realloc,
                                          Counting::Free, count};
        ASSERT_EQ(params_set_allocator(&wrapper), 1);
        const int result = pm_process(file.path(), AnySection, AnyValue);
        params_set_allocator(nullptr);
        ASSERT_EQ(result, 1);
    }
    EXPECT_GE(first.reallocs, 299); // a step per KiB of the line
    EXPECT_EQ(second.reallocs, first.reallocs);
    EXPECT_EQ(second.mallocs, first.mallocs);
    EXPECT_EQ(second.frees, first.frees);
    EXPECT_EQ(first.frees, first.mallocs);
}

// A kept block is no one's: touching it after freeing it is reported, and
// once taken again, so is a byte past the size asked for.
TEST(KeptMemoryDeathTest, AKeptBlockIsOutOfBounds) {
#if !defined(KEPT_TEST_ASAN) || !defined(__GLIBC__)
    GTEST_SKIP() << "needs AddressSanitizer and glibc";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    params_release_memory();
    const size_t size = 200 * 1024;
    auto *block = static_cast<volatile unsigned char *>(params_malloc(size));
    ASSERT_NE(block, nullptr);
    params_free(const_cast<unsigned char *>(block));
    ASSERT_GT(params_kept_memory(), 0u);
    EXPECT_DEATH(block[10] = 1, "use-after-poison");

    auto *again = static_cast<volatile unsigned char *>(params_malloc(size));
    ASSERT_EQ(again, block); // the kept one
    EXPECT_EQ(params_kept_memory(), 0u);
    again[size - 1] = 1;
    EXPECT_DEATH(again[size] = 1, "use-after-poison|heap-buffer-overflow");
    params_free(const_cast<unsigned char *>(again));
    params_release_memory();
#endif
}

} // namespace
