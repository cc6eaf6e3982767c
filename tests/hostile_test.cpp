// SPDX-License-Identifier: MIT
// Inputs nobody writes on purpose: NUL bytes, random bytes, megabytes of
// blanks, deep and looping includes, and names that are not regular files.
// Each must end with the expected result, deliver sane strings, and leave
// no block behind. (The slow ones, hundreds of megabytes, are in
// bench/stress.sh.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "support/fake_host.h"
#include "support/messages.h"
#include "support/recorder.h"

namespace {

using params_test::CountingAllocator;
using params_test::MemoryFiles;
using params_test::Recorder;

// What must hold for any callback string, whatever the input.
void CheckName(const std::string &name, const char *forbidden) {
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_of(forbidden), std::string::npos)
        << params_test::Escape(name);
    EXPECT_NE(name.front(), ' ');
    EXPECT_NE(name.back(), ' ');
}

TEST(Hostile, FileOfNulBytesEndsAtTheFirstOne) {
    MemoryFiles files;
    files.Add("nul", std::string(65536, '\0'));
    files.Add("blanks-then-nul", "   \t" + std::string(100, '\0') + "x = 1\n");
    CountingAllocator alloc;
    Recorder rec(3);
    EXPECT_EQ(rec.Parse("nul"), 1);
    EXPECT_EQ(rec.Parse("blanks-then-nul"), 1);
    EXPECT_EQ(rec.Trace(), params_test::Processing("nul") + "R 1\n" +
                               params_test::Processing("blanks-then-nul") +
                               "R 1\n");
    EXPECT_EQ(alloc.live(), 0);
}

TEST(Hostile, RandomBytesGiveSaneStringsAndTheSameEventsTwice) {
    // A fatal line ends a parse early, so the bytes are cut into many small
    // files rather than one big one.
    constexpr int kFiles = 256;
    constexpr size_t kSize = 1024;
    std::mt19937 gen(20261223);
    // Odd files: any byte; even files: bytes weighted towards the ones the
    // format cares about, so that more lines get past their first byte.
    static const char kSignificant[] = "[]=#;\\\n\r\t  ab\x81";
    long events = 0;
    for (int n = 0; n < kFiles; ++n) {
        SCOPED_TRACE("file " + std::to_string(n));
        std::string bytes(kSize, '\0');
        for (char &b : bytes) {
            const unsigned r = gen();
            b = (n % 2 == 1 || r % 4 == 0)
                    ? static_cast<char>(r >> 8)
                    : kSignificant[(r >> 8) % (sizeof kSignificant - 1)];
        }
        MemoryFiles files;
        files.Add("random", bytes);
        params_set_codepage(n % 4 == 0 ? 932 : 0);
        CountingAllocator alloc;
        Recorder rec(1);
        rec.on_section = [](const std::string &name) {
            CheckName(name, "\t\n]");
            return 1;
        };
        rec.on_parameter = [](const std::string &name,
                              const std::string &value) {
            CheckName(name, "\t\n=");
            EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos);
            return 1;
        };
        const int first = rec.Parse("random");
        EXPECT_TRUE(first == 0 || first == 1) << first;
        const std::string trace = rec.Trace();
        events += static_cast<long>(rec.Events().size());
        rec.Clear();
        rec.Parse("random");
        EXPECT_EQ(rec.Trace(), trace);
        EXPECT_EQ(alloc.live(), 0);
        params_set_codepage(0);
    }
    // The inputs reach the scanners, not just the first line's byte.
    EXPECT_GT(events, 4 * kFiles);
}

TEST(Hostile, TwoMegabytesOfBlanks) {
    const std::string blanks(2 * 1024 * 1024, ' ');
    MemoryFiles files;
    files.Add("line", blanks + "\n" + blanks + "x = 1\n");
    files.Add("value",
              "x = a" + blanks + "\t" + blanks + "b\ny = c" + blanks + "\n");
    files.Add("name", "a" + blanks + "b" + blanks + "= 1\n");
    CountingAllocator alloc;
    Recorder rec(1);
    EXPECT_EQ(rec.Parse("line"), 1);
    EXPECT_EQ(rec.Trace(), "P \"x\" \"1\"\nR 1\n");

    // Blanks inside a value are kept and grow the buffer; trailing ones are
    // dropped.
    rec.Clear();
    long values = 0;
    rec.on_parameter = [&](const std::string &name, const std::string &v) {
        if (name == "x") {
            EXPECT_EQ(v, "a" + blanks + "\t" + blanks + "b");
        } else {
            EXPECT_EQ(name, "y");
            EXPECT_EQ(v, "c");
        }
        ++values;
        return 1;
    };
    EXPECT_EQ(rec.Parse("value"), 1);
    EXPECT_EQ(values, 2);
    rec.on_parameter = nullptr;

    // In a name each run becomes one space, so nothing grows.
    rec.Clear();
    const long reallocs = alloc.reallocs();
    EXPECT_EQ(rec.Parse("name"), 1);
    EXPECT_EQ(rec.Trace(), "P \"a b\" \"1\"\nR 1\n");
    EXPECT_EQ(alloc.reallocs(), reallocs);
    EXPECT_EQ(alloc.live(), 0);
}

TEST(Hostile, IncludeChainThirtyTwoDeep) {
    constexpr int kDepth = 32;
    MemoryFiles files;
    for (int n = 0; n <= kDepth; ++n) {
        std::string text = "[level " + std::to_string(n) + "]\n";
        if (n < kDepth)
            text += "include = f" + std::to_string(n + 1) + "\n";
        text += "after = " + std::to_string(n) + "\n";
        files.Add("f" + std::to_string(n), text);
    }
    CountingAllocator alloc;
    Recorder rec(0);
    rec.on_parameter = [&rec](const std::string &name,
                              const std::string &value) {
        return name == "include" ? rec.Parse(value) : 1;
    };
    EXPECT_EQ(rec.Parse("f0"), 1);

    // Down the chain the sections, back up it the "after" lines.
    std::string expected;
    for (int n = 0; n <= kDepth; ++n) {
        expected += "S \"level " + std::to_string(n) + "\"\n";
        if (n < kDepth)
            expected += "P \"include\" \"f" + std::to_string(n + 1) + "\"\n";
    }
    for (int n = kDepth; n >= 0; --n)
        expected += "P \"after\" \"" + std::to_string(n) + "\"\nR 1\n";
    EXPECT_EQ(rec.Trace(), expected);
    EXPECT_EQ(alloc.live(), 0);
    EXPECT_EQ(alloc.mallocs(), 2 * (kDepth + 1) + 1); // one buffer in all
}

TEST(Hostile, IncludeLoopEndsWhereTheCallbackStopsIt) {
    // The parser has no loop detection of its own: a file that includes
    // itself recurses until the host's callback declines.
    constexpr int kLimit = 200;
    MemoryFiles files;
    files.Add("loop",
              "[again]\nx = " + std::string(1500, 'v') + "\ninclude = loop\n");
    CountingAllocator alloc;
    Recorder rec(0);
    int depth = 0, deepest = 0;
    rec.on_parameter = [&](const std::string &name, const std::string &v) {
        if (name != "include")
            return 1;
        if (depth == kLimit)
            return 0; // refuse: every level above sees a failed nested parse
        ++depth;
        deepest = std::max(deepest, depth);
        const int r = rec.Parse(v);
        --depth;
        return r;
    };
    EXPECT_EQ(rec.Parse("loop"), 0);
    EXPECT_EQ(deepest, kLimit);
    EXPECT_EQ(alloc.live(), 0);
    EXPECT_EQ(alloc.reallocs(), 1); // grown once, by the outermost level
}

TEST(Hostile, NamesThatAreNotRegularFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: no FIFOs or /dev/null";
#else
    const std::string dir = ::testing::TempDir();
    // Unique per process: several builds may run their tests at once.
    const std::string fifo =
        dir + "params_hostile." + std::to_string(getpid()) + ".fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

    // More than a pipe holds at once, so the loader must read in rounds.
    std::string text = "[fifo]\n";
    while (text.size() < 200 * 1024)
        text += "key = " + std::to_string(text.size()) + "\n";
    text += "last = yes\n";
    std::thread writer([&] {
        // Without a reader a non-blocking open fails (ENXIO); retrying for a
        // while instead of blocking lets the test fail rather than hang if
        // the parser never opens the FIFO.
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                usleep(10000);
        }
        if (fd < 0)
            return;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
    });

    CountingAllocator alloc;
    Recorder rec(0);
    long params = 0;
    std::string last;
    rec.on_parameter = [&](const std::string &name, const std::string &) {
        ++params;
        last = name;
        return 1;
    };
    EXPECT_EQ(rec.Parse(fifo), 1);
    writer.join();
    EXPECT_EQ(last, "last");
    EXPECT_GT(params, 10000);
    std::remove(fifo.c_str());

    rec.Clear();
    EXPECT_EQ(rec.Parse("/dev/null"), 1);
    EXPECT_EQ(rec.Trace(), "R 1\n");

    rec.Clear();
    EXPECT_EQ(rec.Parse(dir), 0);
    EXPECT_EQ(rec.Trace(),
              params_test::L(0, params_test::OpenFailure(dir, EISDIR)) +
                  "R 0\n");
    EXPECT_EQ(alloc.live(), 0);
#endif
}

} // namespace
