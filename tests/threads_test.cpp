// SPDX-License-Identifier: MIT
// Parses on several threads at once. Each thread reads its own file, with a
// nested include and lines long enough to grow the line buffer, many times
// over; every thread must see exactly its own file's events and its own
// log messages, in order. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "host/alloc.h"
#include "host/debug.h"
#include "params/params.h"
#include "params/params.hpp"
#include "support/messages.h"
#include "support/parse_recorder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace {

using params_test::Escape;

constexpr int kThreads = 8;
constexpr int kRounds = 40;

// The process id keeps the files of test cases that CTest runs at the same
// time apart.
std::string OuterPath(int t) {
    return ::testing::TempDir() + "params_threads_" + std::to_string(getpid()) +
           "_" + std::to_string(t) + ".conf";
}
std::string IncludePath(int t) {
    return ::testing::TempDir() + "params_threads_" + std::to_string(getpid()) +
           "_" + std::to_string(t) + "_inc.conf";
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Thread t's long value: its length differs per thread, so the threads'
// buffers grow by different numbers of steps.
std::string LongValue(int t) {
    return std::string(1500 + 700 * static_cast<size_t>(t),
                       static_cast<char>('a' + t));
}

// Joins lines, each ending in a newline.
std::string Lines(const std::vector<std::string> &lines) {
    std::string out;
    for (const auto &line : lines)
        out += line + "\n";
    return out;
}

void WriteFiles(int t) {
    const std::string n = std::to_string(t);
    WriteFile(OuterPath(t),
              Lines({"[thread " + n + "]", "name = value " + n,
                     "long = " + LongValue(t), "include = " + IncludePath(t),
                     "bad line " + n, "after = " + n}));
    WriteFile(IncludePath(t),
              Lines({"[inc " + n + "]", "key = inc " + n, "bad inc " + n}));
}

std::string Ignored(const std::string &line) {
    return "L 1 " + Escape(params_test::BadParameter(line));
}

// What one parse of thread t's file must give, logs included.
std::vector<std::string> Expected(int t) {
    const std::string n = std::to_string(t);
    return {"S " + Escape("thread " + n),
            "P \"name\" " + Escape("value " + n),
            "P \"long\" " + Escape(LongValue(t)),
            "P \"include\" " + Escape(IncludePath(t)),
            "S " + Escape("inc " + n),
            "P \"key\" " + Escape("inc " + n),
            Ignored("bad inc " + n),
            "R 1",
            Ignored("bad line " + n),
            "P \"after\" " + Escape(n),
            "R 1"};
}

// Empty when the traces are equal, else the first differing event of each
// (cut short: the long values would bury the report).
std::string FirstDifference(const std::vector<std::string> &got,
                            const std::vector<std::string> &want) {
    const auto cut = [](const std::string &e) {
        return e.size() > 100 ? e.substr(0, 100) + "..." : e;
    };
    for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
        const std::string g = i < got.size() ? got[i] : "(nothing)";
        const std::string w = i < want.size() ? want[i] : "(nothing)";
        if (g != w)
            return "event " + std::to_string(i) + ": got " + cut(g) +
                   ", want " + cut(w);
    }
    return "";
}

// Each thread's events go to its own list: the callbacks and the sink run
// on the thread that parses.
thread_local std::vector<std::string> *events = nullptr;

void Sink(void *, int level, const char *, const char *, int,
          const char *text) {
    events->push_back("L " + std::to_string(level) + " " + Escape(text));
}

int CSection(char *name) {
    events->push_back("S " + Escape(name));
    return 1;
}

int CParameter(char *name, char *value) {
    events->push_back("P " + Escape(name) + " " + Escape(value));
    if (std::string(name) == "include")
        events->push_back(
            "R " + std::to_string(pm_process(value, CSection, CParameter)));
    return 1;
}

bool WrappedParse(const std::string &path) {
    return params::process(
        path,
        [](std::string_view name) {
            events->push_back("S " + Escape(name));
            return true;
        },
        [](std::string_view name, std::string_view value) {
            events->push_back("P " + Escape(name) + " " + Escape(value));
            if (name == "include")
                events->push_back(
                    std::string("R ") +
                    (WrappedParse(std::string(value)) ? "1" : "0"));
            return true;
        });
}

class Threads : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        for (int t = 0; t < kThreads; ++t)
            WriteFiles(t);
        saved_level_ = DEBUGLEVEL_CLASS[0];
        DEBUGLEVEL_CLASS[0] = 1; // settings are made before threads start
    }
    void TearDown() override {
        DEBUGLEVEL_CLASS[0] = saved_level_;
        params_set_log_sink(nullptr, nullptr);
        for (int t = 0; t < kThreads; ++t) {
            std::remove(OuterPath(t).c_str());
            std::remove(IncludePath(t).c_str());
        }
    }

    // Runs body(t) on kThreads threads released together.
    template <class Body> void RunThreads(Body body) {
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                body(t);
            });
        for (auto &th : threads)
            th.join();
    }

  private:
    int saved_level_ = 0;
};

TEST_P(Threads, EachThreadSeesExactlyItsOwnFile) {
    const bool wrapped = GetParam();
    params_set_log_sink(Sink, nullptr);

    // per_thread[t][round] is the trace of one parse.
    std::vector<std::vector<std::vector<std::string>>> per_thread(kThreads);
    RunThreads([&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::string> mine;
            events = &mine;
            const int result = wrapped ? (WrappedParse(OuterPath(t)) ? 1 : 0)
                                       : pm_process(OuterPath(t).c_str(),
                                                    CSection, CParameter);
            mine.push_back("R " + std::to_string(result));
            events = nullptr;
            per_thread[t].push_back(std::move(mine));
        }
    });

    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const std::vector<std::string> expected = Expected(t);
        ASSERT_EQ(per_thread[t].size(), static_cast<size_t>(kRounds));
        for (int round = 0; round < kRounds; ++round)
            ASSERT_EQ(FirstDifference(per_thread[t][round], expected), "")
                << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(CallbacksAndWrapper, Threads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Wrapper" : "CCallbacks";
                         });

// The default sink writes every message whole (header and text in one
// write), so messages raised on several threads at once never interleave.
TEST(ThreadsDefaultSink, MessagesFromSeveralThreadsStayWhole) {
    constexpr int kLines = 50;
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        std::string body;
        for (int k = 0; k < kLines; ++k)
            body += "bad " + std::to_string(t) + " " + std::to_string(k) + " " +
                    std::string(40, static_cast<char>('a' + t)) + "\n";
        paths.push_back(::testing::TempDir() + "params_threads_sink_" +
                        std::to_string(getpid()) + "_" + std::to_string(t) +
                        ".conf");
        WriteFile(paths.back(), body);
    }
    const std::string log_path = ::testing::TempDir() + "params_threads_sink_" +
                                 std::to_string(getpid()) + ".log";

    const int saved_level = DEBUGLEVEL_CLASS[0];
    DEBUGLEVEL_CLASS[0] = 1;
    params_set_log_sink(nullptr, nullptr);
    std::fflush(stderr);
    const int saved_stderr = dup(2);
    const int log_fd =
        open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(log_fd, 0);
    dup2(log_fd, 2);
    close(log_fd);

    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    std::vector<int> results(kThreads, -1);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            results[t] = pm_process(paths[t].c_str(), CSection, CParameter);
        });
    for (auto &th : threads)
        th.join();

    std::fflush(stderr);
    dup2(saved_stderr, 2);
    close(saved_stderr);
    DEBUGLEVEL_CLASS[0] = saved_level;

    std::ifstream in(log_path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(log_path.c_str());
    for (const auto &p : paths)
        std::remove(p.c_str());

    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[t], 1) << "thread " << t;
    // Every message is a header line directly followed by its text line,
    // and each thread's messages come in its file's order.
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    std::string text_prefix = params_test::BadParameter("bad ");
    text_prefix.pop_back(); // the newline: the numbers follow
    for (size_t i = 0; i < lines.size(); i += 2) {
        ASSERT_EQ(lines[i].rfind("[1] params:Parameter(", 0), 0u) << lines[i];
        ASSERT_EQ(lines[i + 1].rfind(text_prefix, 0), 0u) << lines[i + 1];
        std::istringstream rest(lines[i + 1].substr(text_prefix.size()));
        int t = -1, k = -1;
        std::string filler;
        rest >> t >> k >> filler;
        ASSERT_TRUE(t >= 0 && t < kThreads) << lines[i + 1];
        EXPECT_EQ(k, next[t]) << lines[i + 1];
        EXPECT_EQ(filler, std::string(40, static_cast<char>('a' + t)));
        next[t] = k + 1;
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kLines) << "thread " << t;
}

// params_parse calls on several threads at once, each with its own message
// level: each call gets exactly its own messages, at its own level, with
// their places; the process-wide level never changes, and the process-wide
// sink gets nothing.
std::atomic<int> process_sink_messages{0};

void CountingSink(void *, int, const char *, const char *, int, const char *) {
    process_sink_messages.fetch_add(1);
}

TEST(ThreadsOwnLevel, EachCallGetsExactlyItsOwnMessages) {
    params_test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const int levels[] = {-1, 0, 1, 3};
    constexpr int kCalls = 8;
    std::vector<std::string> outer(kCalls), inc(kCalls);
    for (int t = 0; t < kCalls; ++t) {
        const std::string n = std::to_string(t);
        inc[t] = dir.Write("inc" + n + ".conf", "bad two " + n + "\n[]\n");
        outer[t] = dir.Write("outer" + n + ".conf",
                             "[t " + n + "]\nbad one " + n + "\ninclude = inc" +
                                 n + ".conf\nlong = " + LongValue(t) + "\n");
    }
    // Every event of thread t's parse, with the level of each message
    // (kItem for the rest).
    constexpr int kItem = -100;
    const auto expected = [&](int t, int level) {
        using params_test::MessageLine;
        const std::string n = std::to_string(t);
        const std::string outer_bytes = "[t " + n + "]\nbad one " + n +
                                        "\ninclude = inc" + n +
                                        ".conf\nlong = " + LongValue(t) + "\n";
        const std::vector<std::pair<int, std::string>> all = {
            {3, MessageLine(3, outer[t], 0, 0,
                            params_test::ProcessingText(outer[t]))},
            {kItem, "S " + Escape("t " + n) + " -"},
            {1, MessageLine(1, outer[t], 2, 1,
                            params_test::BadParameter("bad one " + n))},
            {kItem, "P \"include\" " + Escape("inc" + n + ".conf") + " -"},
            {3,
             MessageLine(3, inc[t], 0, 0, params_test::ProcessingText(inc[t]))},
            {1, MessageLine(1, inc[t], 1, 1,
                            params_test::BadParameter("bad two " + n))},
            {0, MessageLine(0, inc[t], 2, 1, params_test::kEmptySection)},
            {0, MessageLine(0, inc[t], 2, 1, params_test::kFailedText)},
            {kItem,
             params_test::FileLine(inc[t], 1, PARAMS_MALFORMED, 0,
                                   {0, 12 + n.size(), 1, 12 + n.size()})},
            {kItem, "P \"long\" " + Escape(LongValue(t)) + " -"},
            {kItem, params_test::FileLine(
                        outer[t], 0, PARAMS_PARSED, 0,
                        {0, outer_bytes.size(), 1, outer_bytes.size()})},
            {kItem, params_test::ResultLine(PARAMS_MALFORMED, 0, 3)},
        };
        std::string out;
        for (const auto &e : all)
            if (e.first <= level)
                out += e.second + "\n";
        return out;
    };

    const int saved_level = DEBUGLEVEL_CLASS[0];
    DEBUGLEVEL_CLASS[0] = 2; // none of the calls' levels
    process_sink_messages = 0;
    params_set_log_sink(CountingSink, nullptr);
    std::atomic<int> ready{0}, done{0};
    std::vector<std::vector<std::string>> traces(kCalls);
    std::vector<std::thread> threads;
    for (int t = 0; t < kCalls; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kCalls)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                params_test::ParseRecorder rec;
                rec.options.path = outer[t].c_str();
                rec.options.own_level = 1;
                rec.options.level = levels[t % 4];
                rec.Run();
                traces[t].push_back(rec.Trace());
            }
            done.fetch_add(1);
        });
    // The process-wide level, read all the while: a call that set it, even
    // for a moment, would show here (and as a race under ThreadSanitizer).
    std::vector<int> seen;
    while (done.load() < kCalls) {
        const int level = DEBUGLEVEL_CLASS[0];
        if (level != 2)
            seen.push_back(level);
        std::this_thread::yield();
    }
    for (auto &th : threads)
        th.join();
    params_set_log_sink(nullptr, nullptr);
    DEBUGLEVEL_CLASS[0] = saved_level;

    EXPECT_EQ(seen, std::vector<int>{});
    EXPECT_EQ(process_sink_messages.load(), 0);
    for (int t = 0; t < kCalls; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t) + ", level " +
                     std::to_string(levels[t % 4]));
        const std::string want = expected(t, levels[t % 4]);
        ASSERT_EQ(traces[t].size(), static_cast<size_t>(kRounds));
        for (int round = 0; round < kRounds; ++round)
            ASSERT_EQ(traces[t][round], want) << "round " << round;
    }
}

// An allocator that knows its blocks: a free or resize of one it did not
// take is counted, and so is a block of its own that it never got back.
struct KnownBlocks {
    std::mutex lock;
    std::set<void *> live;
    int strangers = 0; // blocks it was handed but never took
};
KnownBlocks known;

void Take(void *block) {
    if (block == nullptr)
        return;
    const std::lock_guard<std::mutex> hold(known.lock);
    known.live.insert(block);
}
bool GiveBack(void *block) {
    const std::lock_guard<std::mutex> hold(known.lock);
    if (known.live.erase(block) != 0)
        return true;
    ++known.strangers;
    return false;
}
void *KnownMalloc(void *, size_t size) {
    void *block = std::malloc(size);
    Take(block);
    return block;
}
void *KnownRealloc(void *, void *block, size_t size) {
    if (block != nullptr && !GiveBack(block))
        return nullptr; // not ours: leave it to whoever took it
    void *grown = std::realloc(block, size);
    Take(grown != nullptr ? grown : block);
    return grown;
}
void KnownFree(void *, void *block) {
    if (GiveBack(block))
        std::free(block);
}
const params_allocator kKnown = {KnownMalloc, KnownRealloc, KnownFree, nullptr};

int IgnoreSection(char *) { return 1; }
int IgnoreParameter(char *, char *) { return 1; }

// Installing an allocator while threads parse: each install either waits
// for no parse to run or is refused, so that every block goes back to the
// allocator that took it. Before, a parse could start between the check
// and the install, and free the old allocator's blocks with the new one.
TEST(ThreadsAllocator, AnInstallDuringParsesNeverMixesAllocators) {
    for (int t = 0; t < kThreads; ++t)
        WriteFiles(t);
    params_set_log_sink(
        [](void *, int, const char *, const char *, int, const char *) {},
        nullptr);
    std::atomic<int> parsing{kThreads};
    std::atomic<int> failed{0};
    std::atomic<int> installs{0};
    // Every few rounds each thread waits, between parses, for an install:
    // when the last one arrives no parse runs, so an install must come,
    // however the machine schedules the threads (left to chance, none came
    // for 20 s on a loaded machine). The others keep parsing while the
    // first ones wait, so installs still race with parses starting. A
    // wait that never ends is a parse still counted as running.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &parsing, &failed, &installs, give_up] {
            for (int round = 0; round < kRounds * 5; ++round) {
                if (pm_process(OuterPath(t).c_str(), IgnoreSection,
                               IgnoreParameter) != 1)
                    failed.fetch_add(1);
                if (round % 16 != 15)
                    continue;
                const int seen = installs.load();
                while (installs.load() == seen &&
                       std::chrono::steady_clock::now() < give_up)
                    std::this_thread::yield();
            }
            parsing.fetch_sub(1);
        });
    bool ours = false;
    while (parsing.load() > 0) {
        if (params_set_allocator(ours ? nullptr : &kKnown) == 1) {
            ours = !ours;
            installs.fetch_add(1);
        }
        std::this_thread::yield();
    }
    for (auto &th : threads)
        th.join();
    params_release_memory();
    ASSERT_EQ(params_set_allocator(nullptr), 1);
    params_set_log_sink(nullptr, nullptr);

    EXPECT_EQ(failed.load(), 0);
    EXPECT_GE(installs.load(), kRounds * 5 / 16)
        << "a wait for an install never ended: a parse stayed counted";
    const std::lock_guard<std::mutex> hold(known.lock);
    EXPECT_EQ(known.strangers, 0) << "blocks freed by the wrong allocator";
    EXPECT_EQ(known.live.size(), 0u) << "blocks of ours freed elsewhere";
}

} // namespace
