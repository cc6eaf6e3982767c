// SPDX-License-Identifier: MIT
// `params set` killed (SIGKILL, which nothing can catch) at random moments
// of its edit of a big file: each time the file is byte for byte the old
// one or the new one, and nothing else is in its directory.
// PARAMS_KILL_TEST_RUNS and PARAMS_KILL_TEST_MB make a longer run by hand.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "command_run.h"
#include "temp_dir.h"

namespace {

using params_command_test::BigConf;
using params_command_test::Entries;
using params_command_test::ReadFile;
using params_command_test::StartCommand;
using params_command_test::WaitFor;
using params_lint_test::TempDir;
using Clock = std::chrono::steady_clock;

long Setting(const char *name, long fallback) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::atol(value) : fallback;
}

void Write(const TempDir &dir, const std::string &bytes) {
    dir.Write("big.conf", bytes);
}

TEST(EditKilled, LeavesTheOldFileOrTheNewOneAndNothingElse) {
    const long runs = Setting("PARAMS_KILL_TEST_RUNS", 40);
    const size_t bytes = size_t(Setting("PARAMS_KILL_TEST_MB", 4)) << 20;
    std::string after;
    const std::string before = BigConf(bytes, &after);
    TempDir dir;
    const std::string path = dir.Path("big.conf");
    const std::vector<std::string> args{"set", "--max-size", "0",  path,
                                        "s",   "x",          "new"};
    // One whole edit's time, for the range of the kills: from the start to
    // a little past its end, so that some come after the rename. The
    // slowest of three, since other jobs may slow the edits that follow.
    auto whole = Clock::duration::zero();
    for (int i = 0; i < 3; ++i) {
        Write(dir, before);
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(WaitFor(StartCommand(args)), 0);
        whole = std::max(whole, Clock::now() - start);
        ASSERT_EQ(ReadFile(path), after);
    }
    std::mt19937 random(std::random_device{}());
    long long range_us =
        std::chrono::duration_cast<std::chrono::microseconds>(whole * 1.5)
            .count();
    int old_file = 0, new_file = 0, other = 0;
    // Until both sides of the rename were hit (at most four times the
    // runs), the range widening when every kill came too soon and
    // narrowing when every one came too late.
    long run = 0;
    for (; run < runs || ((old_file == 0 || new_file == 0) && run < 4 * runs);
         ++run) {
        if (run >= runs && run % 10 == 0)
            range_us = new_file == 0 ? range_us * 2 : range_us / 2;
        Write(dir, before);
        const pid_t pid = StartCommand(args);
        const long long us =
            std::uniform_int_distribution<long long>(0, range_us)(random);
        const struct timespec wait = {time_t(us / 1000000),
                                      long(us % 1000000) * 1000};
        nanosleep(&wait, nullptr);
        kill(pid, SIGKILL);
        WaitFor(pid);
        const std::string now = ReadFile(path);
        const std::vector<std::string> entries = Entries(dir.Path(""));
        if (entries != std::vector<std::string>{"big.conf"})
            ++other;
        else if (now == before)
            ++old_file;
        else if (now == after)
            ++new_file;
        else
            ++other;
        EXPECT_EQ(entries, std::vector<std::string>{"big.conf"})
            << "killed after " << us << " us";
    }
    std::printf("%ld kills in %zu MB edits of %lld ms: %d old, %d new, %d "
                "other\n",
                run, bytes >> 20,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(whole)
                        .count()),
                old_file, new_file, other);
    EXPECT_EQ(other, 0);
    // Kills on both sides of the rename, or the test tested nothing.
    EXPECT_GT(old_file, 0);
    EXPECT_GT(new_file, 0);
}

} // namespace
