// SPDX-License-Identifier: MIT
// The host layer: whole-file loading from regular files, pipes and FIFOs,
// the failures it reports through errno, the debug log's level filter and
// default standard-error sink, and the code pages.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
// GCC 12 reports a false maybe-uninitialized inside libstdc++'s regex
// automaton when optimising with the sanitizers on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "params/params.h"
#include "support/fake_host.h"
#include "support/platform.h"

namespace {

// The process id keeps test runs that go on side by side from sharing a file. Within one process
// only the leaf tells paths apart, so tests whose files exist at the same time need different
// leaves.
std::string TempPath(const std::string &leaf) {
    return ::testing::TempDir() + "params_host_test_" +
           std::to_string(params_test::ProcessId()) + "_" + leaf;
}

// Binary mode keeps each '\n' a single byte on Windows. The stream closes as the function returns,
// so the bytes have left its buffer before a test loads the path.
void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Loads `fname` and returns its bytes; fails the test on null.
std::string Load(const std::string &fname) {
    size_t size = 12345;
    char *data = file_load(fname.c_str(), &size);
    if (data == nullptr) {
        ADD_FAILURE() << "file_load(" << fname << "): " << std::strerror(errno);
        return std::string();
    }
    // The length comes from `size`, not from the terminating NUL, because Pattern() puts NUL bytes
    // in the middle of the data. The copy is made before the block is freed.
    std::string bytes(data, size);
    params_free(data);
    return bytes;
}

// Every byte value, and more than one read's worth of them.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // The i / 251 term stops the pattern from repeating every 256 bytes. Byte 0 is 0, but byte
    // 4096 is (28672 + 16) & 0xff = 16, so a chunk that is lost, doubled or out of place shows up
    // in the comparison.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return s;
}

TEST(FileLoad, RegularFiles) {
    for (const size_t n :
         {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{200000}}) {
        SCOPED_TRACE(n);
        const std::string path = TempPath("regular");
        const std::string bytes = Pattern(n);
        WriteFile(path, bytes);
        // None of the lengths above is 12345, so a loader that leaves `size` unset is caught, even
        // for the empty file.
        size_t size = 12345;
        char *data = file_load(path.c_str(), &size);
        // This holds for the empty file too: it yields a block with just the NUL in it, which
        // leaves null to mean failure.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(size, n);
        EXPECT_EQ(std::string(data, size), bytes);
        EXPECT_EQ(data[size], '\0'); // the NUL after the bytes
        params_free(data);
        std::remove(path.c_str());
    }
}

TEST(FileLoad, TheBlockComesFromTheParamsAllocator) {
    const std::string path = TempPath("alloc");
    WriteFile(path, "abc");
    params_test::CountingAllocator alloc;
    size_t size = 0;
    char *data = file_load(path.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(alloc.live(), 1);
    EXPECT_EQ(alloc.reallocs(), 0); // growth steps are the line buffer's only
    params_free(data);
    EXPECT_EQ(alloc.live(), 0);

    // The count runs from this call: one allocation has already been made through `alloc`, and 1
    // still means the next one.
    alloc.FailCall(1);
    errno = 0;
    EXPECT_EQ(file_load(path.c_str(), &size), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(alloc.live(), 0);
    std::remove(path.c_str());
}

TEST(FileLoad, Failures) {
    size_t size = 0;
    // A successful call need not reset errno, so it is cleared before each load; otherwise a value
    // left from an earlier step could satisfy the check.
    errno = 0;
    EXPECT_EQ(file_load("/nonexistent/params/missing.conf", &size), nullptr);
    EXPECT_EQ(errno, ENOENT);

    const std::string dir = TempPath("dir");
    ASSERT_EQ(params_test::MakeDirectory(dir), 0);
    errno = 0;
    EXPECT_EQ(file_load(dir.c_str(), &size), nullptr);
    EXPECT_EQ(errno, EISDIR);
    std::remove(dir.c_str());

    // The skip stands here and not at the top so that the two checks above run on Windows as well.
    PARAMS_SKIP_ON_WINDOWS("no /dev/null to look inside");
    errno = 0;
    EXPECT_EQ(file_load("/dev/null/x", &size), nullptr);
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(FileLoad, Fifo) {
    PARAMS_SKIP_ON_WINDOWS("no FIFOs");
    const std::string path = TempPath("fifo");
    ASSERT_EQ(params_test::MakeFifo(path), 0);
    const std::string bytes = Pattern(300000); // far more than a pipe holds
    // The writer needs a thread of its own. Opening a FIFO for writing waits for a reader, and a
    // write larger than the pipe waits for the reader to drain it, so a single thread would block
    // forever. For the same reason the load comes before the join.
    std::thread writer([&] {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    EXPECT_EQ(Load(path), bytes);
    writer.join();
    std::remove(path.c_str());
}

// A pipe's block grows as it is read; when a growth step cannot be had the
// load fails with ENOMEM and leaves nothing behind.
TEST(FileLoad, FifoOutOfMemory) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: no FIFOs or SIGPIPE";
#else
    const std::string path = TempPath("fifo_nomem");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The failed load closes its end while the writer still has bytes to send. By default SIGPIPE
    // would then end the whole test process; ignored, it becomes a write error and the thread
    // finishes.
    void (*const old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const std::string bytes = Pattern(300000);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    params_test::CountingAllocator alloc;
    alloc.FailCall(2); // the first block is had, the first growth is not
    size_t size = 0;
    errno = 0;
    EXPECT_EQ(file_load(path.c_str(), &size), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(alloc.failures(), 1);
    EXPECT_EQ(alloc.live(), 0);
    writer.join();
    // Restored after the join, since until then a late write could still raise the signal.
    std::signal(SIGPIPE, old_pipe);
    std::remove(path.c_str());
#endif
}

// Reads from a pipe that is standing in for standard input.
TEST(FileLoad, DevStdinFedByAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: no /dev/stdin";
#else
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Keeps the real standard input reachable, so that descriptor 0 can be pointed back at it
    // after the load.
    const int saved_stdin = dup(0);
    ASSERT_GE(saved_stdin, 0);
    ASSERT_EQ(dup2(fds[0], 0), 0);
    close(fds[0]);
    const std::string bytes = Pattern(250000);
    std::thread writer([&] {
        size_t done = 0;
        // A write to a pipe may take fewer bytes than it is offered, so the loop goes on from
        // wherever the last one stopped.
        while (done < bytes.size()) {
            const ssize_t n =
                write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // This is the only descriptor for the write end. The reader sees the end of the file once
        // it is closed; left open, the load would wait for more.
        close(fds[1]);
    });
    const std::string got = Load("/dev/stdin");
    writer.join();
    dup2(saved_stdin, 0);
    close(saved_stdin);
    EXPECT_EQ(got, bytes);
#endif
}

// A signal that interrupts the blocked read (no SA_RESTART) must not cut
// the file short or fail the load.
#ifndef _WIN32
void Ignore(int) {}
#endif

TEST(FileLoad, InterruptedReadsAreRetried) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: no signals that interrupt a read";
#else
    struct sigaction act = {};
    struct sigaction old = {};
    // A real handler is needed although it does nothing: a signal set to SIG_IGN is discarded
    // without interrupting the read, and the default action of SIGUSR1 ends the process.
    act.sa_handler = Ignore;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &act, &old), 0);
    // Should the load give up early, the writer gets EPIPE, not a signal.
    void (*const old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);

    const std::string path = TempPath("eintr");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Taken outside the lambda, where it names the thread that will call Load(); inside, it would
    // name the writer, and the signal would miss the blocked read.
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        // Each round sends a signal while no data is waiting, then six bytes. A load that took an
        // interruption for the end of the file would return less than the full 30 bytes.
        for (int i = 0; i < 5; ++i) {
            usleep(20000); // the reader is blocked in read by now
            pthread_kill(reader, SIGUSR1);
            usleep(20000);
            const std::string part = "part" + std::to_string(i) + "\n";
            if (write(fd, part.data(), part.size()) < 0)
                break;
        }
        close(fd);
    });
    const std::string got = Load(path);
    writer.join();
    // The old action comes back only after the writer has ended, so no signal can arrive to find
    // the default action in place.
    sigaction(SIGUSR1, &old, nullptr);
    std::signal(SIGPIPE, old_pipe);
    std::remove(path.c_str());
    EXPECT_EQ(got, "part0\npart1\npart2\npart3\npart4\n");
#endif
}

// A loader's block must come from params_malloc, because the caller releases it with params_free.
// The copy of n + 1 bytes includes the NUL, while `size` reports n without it.
char *FixedLoader(void *user, const char *, size_t *size) {
    const char *text = static_cast<const char *>(user);
    const size_t n = std::strlen(text);
    char *block = static_cast<char *>(params_malloc(n + 1));
    std::memcpy(block, text, n + 1);
    *size = n;
    return block;
}

TEST(FileLoad, LoaderSeam) {
    static char text[] = "[s]\n";
    params_set_file_loader(FixedLoader, text);
    EXPECT_EQ(Load("/nonexistent/anything"), "[s]\n");
    // A null loader brings back the default one, which the next load proves by failing on the same
    // path.
    params_set_file_loader(nullptr, nullptr);
    size_t size = 0;
    EXPECT_EQ(file_load("/nonexistent/anything", &size), nullptr);
}

// Runs `body` with standard error going to a file, and returns what was
// written there.
template <typename Body> std::string CaptureStderr(Body body) {
    const std::string path = TempPath("stderr");
    // Flushed before the switch so that text buffered earlier goes to the real standard error and
    // not into the capture.
    std::fflush(stderr);
    const int saved = dup(2);
    // Binary on Windows, where the runtime would write each '\n' as CR LF.
    const int fd =
        open(path.c_str(),
             O_WRONLY | O_CREAT | O_TRUNC | params_test::kOpenBinary, 0600);
    dup2(fd, 2);
    close(fd);
    body();
    // Flushed again before descriptor 2 is switched back, or buffered output of `body` would miss
    // the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

TEST(DebugLog, DefaultSinkWritesAHeaderLineThenTheText) {
    EXPECT_EQ(CaptureStderr([] {
                  dbghdr(1, "params", "Parameter", 42);
                  dbgtext("%s Ignoring badly formed line in configuration "
                          "file: %s\n",
                          "params:Parameter() -", "name");
              }),
              "[1] params:Parameter(42)\n"
              "params:Parameter() - Ignoring badly formed line in "
              "configuration file: name\n");
    // A text without a final newline gets one.
    EXPECT_EQ(CaptureStderr([] {
                  dbghdr(0, "params", "Section", 7);
                  dbgtext("%s Memory re-allocation failure.",
                          "params:Section() -");
              }),
              "[0] params:Section(7)\n"
              "params:Section() - Memory re-allocation failure.\n");
}

TEST(DebugLog, MessagesOfAParseOnStandardError) {
    const std::string path = TempPath("bad.conf");
    WriteFile(path, "[]\n");
    // The match below covers the whole output, so it depends on the level: a higher one could let
    // further messages through.
    ASSERT_EQ(DEBUGLEVEL_CLASS[0], 0); // the default level
    int result = -1;
    const std::string err = CaptureStderr([&] {
        result = pm_process(
            path.c_str(), [](char *) { return 1; },
            [](char *, char *) { return 1; });
    });
    EXPECT_EQ(result, 0);
    // The parser's own line numbers are matched as any digits, so moving code there does not break
    // the test. regex_match must consume all of the text, so an extra message fails it.
    const std::regex expected(
        R"(\[0\] params:Section\([0-9]+\)
params:Section\(\) - Empty section name in configuration file\.
\[0\] params:pm_process\([0-9]+\)
params:pm_process\(\) - Failed\.  Error returned from params:parse\(\)\.
)");
    EXPECT_TRUE(std::regex_match(err, expected)) << err;
    std::remove(path.c_str());
}

// The strings are copies, so they can be checked after the sink's arguments are gone. `calls`
// shows whether a message came whole or in pieces.
struct Captured {
    int calls = 0;
    int level = -1;
    std::string file, func, text;
    int line = 0;
};
void CaptureSink(void *user, int level, const char *file, const char *func,
                 int line, const char *text) {
    auto *c = static_cast<Captured *>(user);
    ++c->calls;
    c->level = level;
    c->file = file;
    c->func = func;
    c->line = line;
    c->text = text;
}

int evaluated = 0;
int Count() { return ++evaluated; }

TEST(DebugLog, BelowTheLevelNothingIsComputed) {
    const int saved = DEBUGLEVEL_CLASS[0];
    DEBUGLEVEL_CLASS[0] = 1;
    Captured got;
    params_set_log_sink(CaptureSink, &got);
    // With the level at 1, the message of level 2 is dropped and that of level 1 passes. The inner
    // parentheses make the argument list a single macro argument, which can be left unevaluated;
    // the text "1" shows that Count() had not run before.
    PARAMS_DEBUG(2, ("%d\n", Count()));
    PARAMS_DEBUG(1, ("%d\n", Count()));
    params_set_log_sink(nullptr, nullptr);
    DEBUGLEVEL_CLASS[0] = saved;
    EXPECT_EQ(evaluated, 1);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.level, 1);
    EXPECT_EQ(got.text, "1\n");
}

TEST(DebugLog, InstalledSinkGetsTheWholeMessage) {
    Captured got;
    params_set_log_sink(CaptureSink, &got);
    const std::string long_arg(1000, 'x'); // longer than a small buffer
    // A message takes two calls, in this order: the first gives level, file, function and line,
    // the second the text. The sink is called once for the pair.
    dbghdr(3, "params", "pm_process", 99);
    dbgtext("%s Processing configuration file \"%s\"\n",
            "params:pm_process() -", long_arg.c_str());
    // The sink holds a pointer to the local `got`, so it is removed before the test returns.
    params_set_log_sink(nullptr, nullptr);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.level, 3);
    EXPECT_EQ(got.file, "params");
    EXPECT_EQ(got.func, "pm_process");
    EXPECT_EQ(got.line, 99);
    EXPECT_EQ(got.text,
              "params:pm_process() - Processing configuration file \"" +
                  long_arg + "\"\n");
}

TEST(Host, Defaults) {
    EXPECT_EQ(in_client, 0);
    char name[] = "Name";
    EXPECT_EQ(_unix_to_dos(name, 1), name);
    EXPECT_STREQ(name, "Name");
}

TEST(Host, CodePages) {
    const int saved = params_codepage();
    struct Page {
        int codepage;
        int multibyte;
        int first_lead, last_lead; // a range of lead bytes, or 0, 0
        int second_first, second_last;
    };
    const Page pages[] = {
        {0, 0, 0, 0, 0, 0},
        {437, 0, 0, 0, 0, 0},
        {850, 0, 0, 0, 0, 0},
        {1252, 0, 0, 0, 0, 0},
        {932, 1, 0x81, 0x9F, 0xE0, 0xFC},
        {936, 1, 0x81, 0xFE, 0, 0},
        {949, 1, 0x81, 0xFE, 0, 0},
        {950, 1, 0x81, 0xFE, 0, 0},
    };
    for (const Page &p : pages) {
        SCOPED_TRACE(p.codepage);
        ASSERT_EQ(params_set_codepage(p.codepage), 1);
        EXPECT_EQ(params_codepage(), p.codepage);
        EXPECT_EQ(global_is_multibyte_codepage != 0, p.multibyte != 0);
        for (int b = 0; b <= 255; ++b) {
            // The checks against 0 keep an unused 0, 0 range from matching byte 0. For page 932,
            // 0x81 and 0xE0 are lead bytes and give 2, while 0xA0 lies between the ranges and
            // gives 0.
            const bool lead =
                (b >= p.first_lead && b <= p.last_lead && p.first_lead != 0) ||
                (b >= p.second_first && b <= p.second_last &&
                 p.second_first != 0);
            // The hook is handed the byte as a signed char widened to int.
            EXPECT_EQ(_skip_multibyte_char(static_cast<signed char>(b)),
                      lead ? 2 : 0)
                << "byte " << b;
        }
    }
    // Starting from 932 and not 0 lets the checks tell a page left alone from one reset to the
    // single-byte default.
    ASSERT_EQ(params_set_codepage(932), 1);
    EXPECT_EQ(params_set_codepage(1200), 0); // unknown: nothing changes
    EXPECT_EQ(params_codepage(), 932);
    EXPECT_NE(global_is_multibyte_codepage, 0);
    params_set_codepage(saved);
}

} // namespace
