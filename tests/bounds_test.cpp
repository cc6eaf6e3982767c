// SPDX-License-Identifier: MIT
// Hostile input, bounded: where a parse that a NUL byte ended stopped, the
// loader's maximum size, a comment skipped in one pass however far its
// newline is, and an allocator that cannot change under a running parse.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/host.h"
#include "params/params.h"
#include "support/fake_host.h"
#include "support/platform.h"
#include "support/recorder.h"

namespace {

using params_test::MemoryFiles;
using params_test::Recorder;

struct StopRow {
    const char *name;
    std::string input;
    int at_nul;
    size_t offset, line;
};

TEST(Bounds, LastStopTellsWhereANulByteEndedTheParse) {
    using namespace std::string_literals;
    const StopRow rows[] = {
        {"no NUL", "a = 1\n", 0, 6, 1},
        {"NUL where a line starts", "a = 1\n\0b = 2\n[lost]\nc = 3\n"s, 1, 6,
         2},
        {"NUL after blanks", "a = 1\n\n  \0b = 2\n"s, 1, 9, 3},
        {"NUL in a comment", "# c\0x = 1\n"s, 1, 3, 1},
        {"NUL after a stray backslash", "\\\0x = 1\n"s, 1, 1, 1},
        // A NUL inside a value, a name or after a header only ends that
        // item: the parse reads on.
        {"NUL in a value", "a = 1\0b = 2\n"s, 0, 12, 1},
        {"NUL in a name", "ab\0cd = x\n"s, 0, 10, 1},
        {"NUL after a header", "[a]\0b = 2\n"s, 0, 10, 1},
        {"NUL as the last byte", "x = 1\n\0"s, 0, 7, 1},
        {"empty file", "", 0, 0, 1},
    };
    for (const StopRow &row : rows) {
        SCOPED_TRACE(row.name);
        MemoryFiles files;
        files.Add("stop.conf", row.input);
        Recorder rec(0);
        EXPECT_EQ(rec.Parse("stop.conf"), 1);
        params_stop stop{};
        ASSERT_EQ(params_last_stop(&stop), 1);
        EXPECT_EQ(stop.at_nul, row.at_nul);
        EXPECT_EQ(stop.offset, row.offset);
        EXPECT_EQ(stop.line, row.line);
        EXPECT_EQ(stop.length, row.input.size());
    }
}

TEST(Bounds, LastStopIsTheCallThatReturnedLast) {
    using namespace std::string_literals;
    MemoryFiles files;
    const std::string outer_text = "include = inner.conf\nx = 1\n";
    files.Add("outer.conf", outer_text);
    files.Add("inner.conf", "a = 1\n\0b = 2\n"s);
    Recorder rec(0);
    params_stop inner{};
    rec.on_parameter = [&](const std::string &name, const std::string &value) {
        if (name == "include") {
            EXPECT_EQ(pm_process(value.c_str(), &Recorder::SectionCallback,
                                 &Recorder::ParameterCallback),
                      1);
            EXPECT_EQ(params_last_stop(&inner), 1);
        }
        return 1;
    };
    EXPECT_EQ(rec.Parse("outer.conf"), 1);
    EXPECT_EQ(inner.at_nul, 1);
    EXPECT_EQ(inner.line, 2U);
    params_stop outer{};
    ASSERT_EQ(params_last_stop(&outer), 1);
    EXPECT_EQ(outer.at_nul, 0);
    EXPECT_EQ(outer.length, outer_text.size());

    Recorder quiet(-1);
    EXPECT_EQ(quiet.Parse("no-such-file.conf"), 0);
    params_stop untouched{7, 7, 7, 7};
    EXPECT_EQ(params_last_stop(&untouched), 0);
    EXPECT_EQ(untouched.offset, 7U);
}

// A header followed by a NUL once made the comment skipper search the
// rest of the file for a newline, for every header: 1.6 MB took seconds.
TEST(Bounds, HeadersFollowedByNulBytesParseInOnePass) {
    std::string input;
    for (int i = 0; i < 400000; ++i)
        input.append("[a]\0", 4);
    MemoryFiles files;
    files.Add("headers.conf", input);
    Recorder rec(0);
    long sections = 0;
    rec.on_section = [&](const std::string &name) {
        sections += name == "a" ? 1 : 0;
        rec.Clear();
        return 1;
    };
    EXPECT_EQ(rec.Parse("headers.conf"), 1);
    EXPECT_EQ(sections, 400000);
}

class MaxFileSize : public ::testing::Test {
  protected:
    void SetUp() override {
        // One file per process: CTest runs this fixture's tests at once.
        path_ = ::testing::TempDir() + "params_max_file_size." +
                std::to_string(getpid()) + ".conf";
        std::FILE *f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 10; ++i)
            std::fputs("name = value\n", f); // 13 bytes a line
        std::fclose(f);
    }
    void TearDown() override {
        params_set_max_file_size(0);
        std::remove(path_.c_str());
    }
    std::string path_;
};

TEST_F(MaxFileSize, AFileUpToTheLimitLoadsAndALargerOneFails) {
    EXPECT_EQ(params_max_file_size(), 0U); // no limit by default
    const struct {
        size_t max;
        int result;
    } rows[] = {{0, 1}, {130, 1}, {129, 0}, {1, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.max);
        params_set_max_file_size(row.max);
        EXPECT_EQ(params_max_file_size(), row.max);
        Recorder rec(0);
        EXPECT_EQ(rec.Parse(path_), row.result);
        if (row.result == 0) {
            EXPECT_NE(rec.Trace().find("File too large"), std::string::npos)
                << rec.Trace();
        }
    }
}

TEST_F(MaxFileSize, AnEndlessDeviceFailsOnceTheLimitIsPassed) {
    PARAMS_SKIP_ON_WINDOWS("no /dev/zero");
    // Below and above the size of the first block read from a device.
    for (const size_t max : {size_t{100}, size_t{1} << 20}) {
        SCOPED_TRACE(max);
        params_set_max_file_size(max);
        Recorder rec(0);
        EXPECT_EQ(rec.Parse("/dev/zero"), 0);
        EXPECT_NE(rec.Trace().find("File too large"), std::string::npos)
            << rec.Trace();
    }
}

// A file that cannot be sized in advance (a pipe, a /proc file) fits in the
// loader's first block when it is small: the limit holds there too.
TEST_F(MaxFileSize, AFileOfUnknownSizeIsHeldToTheLimitFromItsFirstByte) {
    PARAMS_SKIP_ON_WINDOWS("no /proc");
    params_set_max_file_size(100);
    Recorder rec(0);
    EXPECT_EQ(rec.Parse("/proc/self/status"), 0);
    EXPECT_NE(rec.Trace().find("File too large"), std::string::npos)
        << rec.Trace();
    params_set_max_file_size(0);
    EXPECT_EQ(rec.Parse("/proc/self/status"), 1);
}

// The largest limit is no limit: a pipe's block still grows as it is read
// (the cap on its size once wrapped round to 0 there).
TEST(MaxFileSizeLimit, TheLargestLimitLetsAPipeGrow) {
    PARAMS_SKIP_ON_WINDOWS("no FIFOs");
    const std::string fifo = ::testing::TempDir() + "params_max_size_fifo." +
                             std::to_string(getpid());
    std::remove(fifo.c_str());
    ASSERT_EQ(params_test::MakeFifo(fifo), 0);
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "name = value\n"; // far more than the first block
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    params_set_max_file_size(SIZE_MAX);
    Recorder rec(0);
    EXPECT_EQ(rec.Parse(fifo), 1);
    params_set_max_file_size(0);
    writer.join();
    std::remove(fifo.c_str());
    EXPECT_EQ(std::count(rec.Events().begin(), rec.Events().end(),
                         "P \"name\" \"value\""),
              20000);
}

void *PlainMalloc(void *, size_t size) { return std::malloc(size); }
void *PlainRealloc(void *, void *block, size_t size) {
    return std::realloc(block, size);
}
void PlainFree(void *, void *block) { std::free(block); }
const params_allocator kPlain = {PlainMalloc, PlainRealloc, PlainFree, nullptr};

// A block that one allocator took must not go back to another: while a
// parse runs, on this thread or another, the allocator stays as it is.
TEST(Bounds, TheAllocatorCannotChangeWhileAParseRuns) {
    MemoryFiles files;
    files.Add("a.conf", "a = 1\nb = 2\n");
    Recorder rec(0);
    int from_callback = -1, from_thread = -1;
    rec.on_parameter = [&](const std::string &name, const std::string &) {
        if (name == "a")
            from_callback = params_set_allocator(&kPlain);
        else
            std::thread([&] {
                from_thread = params_set_allocator(nullptr);
            }).join();
        return 1;
    };
    EXPECT_EQ(rec.Parse("a.conf"), 1);
    EXPECT_EQ(from_callback, 0);
    EXPECT_EQ(from_thread, 0);
    // Between parses the change is taken.
    EXPECT_EQ(params_set_allocator(&kPlain), 1);
    EXPECT_EQ(rec.Parse("a.conf"), 1);
    EXPECT_EQ(params_set_allocator(nullptr), 1);
}

} // namespace
