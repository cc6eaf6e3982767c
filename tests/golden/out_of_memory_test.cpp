// SPDX-License-Identifier: MIT
// Any allocation of params-dump's own may fail, in option parsing, in the
// callbacks, in the output or after the last file: the tool then says
// "params-dump: error: out of memory" once and exits with status 3 (the
// files could not be read), and never aborts with an exception that nobody
// caught. Each run is a child process in which the k-th operator new
// throws, for every k up to a run that never reaches it (which must then
// print what a plain run prints).
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "child_process.h"
#include "tool.h"

namespace {

// In memory that the child shares with the parent, so that the parent
// learns whether the failure was reached.
struct Injection {
    long fail_at; // the call that throws, counted from 1
    long calls;
    bool injected;
};
Injection *shared = nullptr;
Injection *active = nullptr; // set in the child only

} // namespace

void *operator new(std::size_t size) {
    if (active != nullptr && ++active->calls == active->fail_at) {
        active->injected = true;
        throw std::bad_alloc();
    }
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

using params_golden::ChildResult;
using params_golden::RunInChild;

ChildResult RunToolFailingAt(const std::vector<std::string> &args,
                             long fail_at) {
    std::vector<std::string> copy = args;
    copy.insert(copy.begin(), "params-dump");
    std::vector<char *> argv;
    for (std::string &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    *shared = Injection{fail_at, 0, false};
    return RunInChild([&] {
        if (chdir(PARAMS_SOURCE_DIR) != 0)
            return 126;
        active = shared;
        return params_dump::RunTool(static_cast<int>(copy.size()), argv.data());
    });
}

class OutOfMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        void *p = mmap(nullptr, sizeof(Injection), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        shared = static_cast<Injection *>(p);
    }
    void TearDown() override {
        munmap(shared, sizeof(Injection));
        shared = nullptr;
    }
};

TEST_F(OutOfMemory, EveryFailedAllocationIsReportedOnceWithStatus3) {
    const std::string nul = "tests/golden/fixtures/nul-include.conf";
    struct Run {
        std::vector<std::string> args;
        bool header; // --message-format=header: the older form of the line
    };
    const Run runs[] = {
        {{"--format=json", "--max-includes=3", "examples/diagnostics.conf",
          nul},
         false},
        {{"--format=events", "--strict", "examples/diagnostics.conf", nul},
         false},
        {{"--format=events", "--locations", "-d", "3",
          "examples/diagnostics.conf", nul},
         false},
        {{"-d", "3", "examples/server.conf",
          "tests/golden/fixtures/loop-a.conf", "no-such-file.conf"},
         false},
        {{"--message-format=header", "--format=json", "-d", "3",
          "examples/diagnostics.conf", nul},
         true},
        {{"--max-file-size=10T", "examples/server.conf"}, false}, // usage
    };
    const std::string gcc = "params-dump: error: out of memory\n";
    const std::string older = "params-dump: out of memory\n";
    for (const Run &run : runs) {
        const std::vector<std::string> &args = run.args;
        std::string shown;
        for (const std::string &a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const ChildResult plain = RunToolFailingAt(args, 0);
        ASSERT_TRUE(plain.exited);
        ASSERT_EQ(plain.err.find("out of memory"), std::string::npos);
        long k = 1;
        for (;; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            const ChildResult r = RunToolFailingAt(args, k);
            ASSERT_FALSE(r.overtime);
            ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
            if (!shared->injected) {
                EXPECT_EQ(r.status, plain.status);
                EXPECT_EQ(r.out, plain.out);
                EXPECT_EQ(r.err, plain.err);
                break;
            }
            EXPECT_EQ(r.status, 3) << r.err;
            // Before the command line is read the gcc form is the one
            // known; after it, the one asked for.
            const bool ends_older = run.header &&
                                    r.err.size() >= older.size() &&
                                    r.err.compare(r.err.size() - older.size(),
                                                  older.size(), older) == 0;
            const std::string &message = ends_older ? older : gcc;
            ASSERT_GE(r.err.size(), message.size()) << r.err;
            EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message);
            // Said once: its first mention is the last line's.
            const std::string said = "out of memory\n";
            EXPECT_EQ(r.err.find("out of memory"), r.err.size() - said.size());
        }
        EXPECT_GT(k, 1) << "the run allocates nothing";
    }
}

} // namespace
