// SPDX-License-Identifier: MIT
// params-dump against input built to exhaust it, at the sizes that once
// took it minutes or all of its memory: includes that fan out, an include
// of a FIFO that nobody writes, a command-line pipe past the maximum size,
// and a JSON listing of millions of sections in little memory. The inputs
// are generated here rather than committed. Each run has a deadline, so
// that a hang fails instead of stalling the suite.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using params_golden::ChildResult;
using params_golden::RunInChild;

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

size_t Lines(const std::string &text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class DumpBounds : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path base = fs::temp_directory_path();
        std::string pattern = (base / "params-dump-bounds.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string &name, const std::string &text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Runs the tool in the test's directory; `limit_memory` caps its
    // address space.
    ChildResult Tool(std::vector<std::string> args,
                     const std::string &input = std::string(),
                     rlim_t limit_memory = 0) {
        args.insert(args.begin(), PARAMS_DUMP_TOOL);
        const std::string dir = dir_.string();
        return RunInChild(
            [&] {
                if (limit_memory != 0) {
                    const rlimit limit = {limit_memory, limit_memory};
                    if (setrlimit(RLIMIT_AS, &limit) != 0)
                        return 126;
                }
                std::vector<char *> argv;
                for (std::string &a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                if (chdir(dir.c_str()) != 0)
                    return 126;
                execv(argv[0], argv.data());
                return 127;
            },
            input);
    }

    fs::path dir_;
};

using Files = std::vector<std::pair<std::string, std::string>>;

// Each file includes the next one twice, 18 levels deep: 2^19 - 1 parses
// unbounded.
Files TwoIncludesALevel() {
    Files files;
    for (int level = 0; level <= 18; ++level) {
        std::string text = "[level " + std::to_string(level) + "]\n";
        if (level < 18)
            for (int k = 0; k < 2; ++k)
                text += "include = f" + std::to_string(level + 1) + ".conf\n";
        files.emplace_back("f" + std::to_string(level) + ".conf", text);
    }
    return files;
}

// Three files, of which the first two include the next 1000 times each:
// a million parses unbounded.
Files ThousandIncludesEach() {
    Files files;
    for (int file = 0; file < 2; ++file) {
        std::string text = "[a]\n";
        for (int k = 0; k < 1000; ++k)
            text += "include = f" + std::to_string(file + 1) + ".conf\n";
        files.emplace_back("f" + std::to_string(file) + ".conf", text);
    }
    files.emplace_back("f2.conf", "[last]\nx = 1\n");
    return files;
}

TEST_F(DumpBounds, IncludesThatFanOutStopAtTheLimitWithOneMessage) {
    struct Case {
        const char *name;
        Files (*generate)();
        std::vector<std::string> options;
        size_t includes; // followed: one parse each
    };
    const Case cases[] = {
        {"two-a-level", TwoIncludesALevel, {}, 10000},
        {"two-a-level-50", TwoIncludesALevel, {"--max-includes=50"}, 50},
        {"thousand-each", ThousandIncludesEach, {}, 10000},
        {"thousand-each-1234",
         ThousandIncludesEach,
         {"--max-includes", "1234"},
         1234},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(dir_ / c.name);
        for (const auto &[name, text] : c.generate())
            Write(std::string(c.name) + "/" + name, text);
        std::vector<std::string> args = c.options;
        args.push_back("--format=events");
        args.push_back(std::string(c.name) + "/f0.conf");
        const ChildResult r = Tool(args);
        ASSERT_FALSE(r.overtime);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 3);
        // The command-line file's result, and one for each include.
        EXPECT_EQ(Count(r.out, "\nR "), c.includes + 1);
        EXPECT_EQ(Lines(r.err), 1u) << r.err.substr(0, 1000);
        // Said at the file that holds the refused include, in the gcc form.
        EXPECT_EQ(r.err.rfind(std::string(c.name) + "/f", 0), 0u)
            << r.err.substr(0, 1000);
        EXPECT_NE(
            r.err.find(": error: include \"" + std::string(c.name) + "/f"),
            std::string::npos)
            << r.err.substr(0, 1000);
        EXPECT_NE(r.err.find(" not followed: " + std::to_string(c.includes) +
                             " includes have been followed already; no more "
                             "are [include-not-followed]\n"),
                  std::string::npos)
            << r.err.substr(0, 1000);
    }
}

TEST_F(DumpBounds, AnIncludeOfAFifoIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    Write("a.conf", "[a]\ninclude = fifo\nafter = yes\n");
    const ChildResult r = Tool({"a.conf"});
    ASSERT_FALSE(r.overtime);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "[a]\n\tinclude = fifo\n\tafter = yes\n");
    EXPECT_EQ(r.err, "a.conf:2:1: error: include \"fifo\" not followed: "
                     "not a regular file [include-not-followed]\n");
}

// A pipe named on the command line is read, but no further than the
// maximum size. The input is larger than the loader's first block, which
// it fills before it looks at the limit.
TEST_F(DumpBounds, ACommandLinePipeIsReadUpToTheMaximumSize) {
    std::string input = "[p]\n";
    while (input.size() < 100000)
        input += "x = 1\n";
    const size_t parameters = Count(input, "x = 1\n");
    struct Case {
        const char *limit;
        int status;
    };
    const Case cases[] = {{"64K", 3}, {"1M", 0}, {"0", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        const ChildResult r =
            Tool({std::string("--max-file-size=") + c.limit, "-"}, input);
        ASSERT_FALSE(r.overtime);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(Count(r.out, "\tx = 1\n"), parameters);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "-: error: cannot open the file: File too large "
                             "[cannot-open]\n");
        }
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||     \
    __has_feature(memory_sanitizer)
#define PARAMS_SHADOW_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PARAMS_SHADOW_MEMORY 1
#endif

// A million sections (4 MB) as JSON in 256 MB of address space: the whole
// document held at once took about 90 bytes of memory for each byte of
// input.
TEST_F(DumpBounds, JsonOfAMillionSectionsFitsInLittleMemory) {
#ifdef PARAMS_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit the limit";
#else
    std::string text;
    for (int k = 0; k < (1 << 20); ++k)
        text += "[s]\n";
    Write("big.conf", text);
    const ChildResult r =
        Tool({"--format=json", "big.conf"}, std::string(), rlim_t(256) << 20);
    ASSERT_FALSE(r.overtime);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Count(r.out, "\n          \"name\": \"s\",\n"), size_t(1) << 20);
    const std::string end =
        "\n      ],\n      \"messages\": []\n    }\n  ]\n}\n";
    ASSERT_GE(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
#endif
}

} // namespace
