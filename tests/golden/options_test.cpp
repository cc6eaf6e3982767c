// SPDX-License-Identifier: MIT
// params-dump's command line: the limits it takes, their defaults, and the
// numbers and sizes it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

namespace {

using params_dump::Action;
using params_dump::CommandLine;
using params_dump::Options;

CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "params-dump");
    args.push_back("file.conf");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return params_dump::ParseCommandLine(static_cast<int>(args.size()),
                                         argv.data());
}

TEST(Options, LimitsHaveTheirDefaults) {
    const CommandLine cl = Parse({});
    ASSERT_EQ(cl.action, Action::kRun);
    EXPECT_EQ(cl.options.max_includes, 10000);
    EXPECT_EQ(cl.options.max_file_size, uint64_t(256) << 20);
    EXPECT_EQ(cl.options.max_total_size, uint64_t(1) << 30);
}

TEST(Options, SizesTakeBytesOrASuffix) {
    struct Case {
        const char *text;
        uint64_t bytes;
    };
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"1k", 1024},
        {"1K", 1024},
        {"2m", uint64_t(2) << 20},
        {"3M", uint64_t(3) << 20},
        {"4g", uint64_t(4) << 30},
        {"5G", uint64_t(5) << 30},
        {"18446744073709551615", UINT64_MAX},
        {"17179869183G", uint64_t(17179869183) << 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        for (const char *option : {"--max-file-size", "--max-total-size"}) {
            const CommandLine joined =
                Parse({std::string(option) + "=" + c.text});
            const CommandLine apart = Parse({option, c.text});
            for (const CommandLine *cl : {&joined, &apart}) {
                ASSERT_EQ(cl->action, Action::kRun) << cl->error;
                const Options &o = cl->options;
                EXPECT_EQ(option[6] == 'f' ? o.max_file_size : o.max_total_size,
                          c.bytes);
            }
        }
    }
}

TEST(Options, BadSizesAndCountsAreUsageErrors) {
    const char *const sizes[] = {
        "",
        "k",
        "1T",
        "1kk",
        "-1",
        " 1",
        "1 ",
        "0x10",
        "1.5M",
        "18446744073709551616", // one past what 64 bits hold
        "17179869184G",         // the same, through the suffix
    };
    for (const char *text : sizes) {
        SCOPED_TRACE(text);
        const CommandLine cl = Parse({std::string("--max-file-size=") + text});
        EXPECT_EQ(cl.action, Action::kUsageError);
        EXPECT_EQ(cl.error, "invalid size '" + std::string(text) +
                                "' for option '--max-file-size' (bytes, or a "
                                "number and K, M or G)");
    }
    for (const char *text : {"", "-1", "1k", "2147483648"}) {
        SCOPED_TRACE(text);
        const CommandLine cl = Parse({std::string("--max-includes=") + text});
        EXPECT_EQ(cl.action, Action::kUsageError);
        EXPECT_EQ(cl.error, "invalid number '" + std::string(text) +
                                "' for option '--max-includes'");
    }
    const CommandLine missing = Parse({"--max-total-size"});
    // "file.conf" was taken as the size.
    EXPECT_EQ(missing.action, Action::kUsageError);
}

TEST(Options, IncludeLimitTakesACount) {
    for (const char *text : {"0", "1", "2147483647"}) {
        SCOPED_TRACE(text);
        const CommandLine cl = Parse({"--max-includes", text});
        ASSERT_EQ(cl.action, Action::kRun) << cl.error;
        EXPECT_EQ(std::to_string(cl.options.max_includes), text);
    }
}

} // namespace
