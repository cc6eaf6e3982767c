// SPDX-License-Identifier: MIT
// The command line that params-dump and `params dump` share: the limits
// it takes, their defaults, and the numbers and sizes it refuses; and the
// one size grammar of every command that takes a size.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "options.h"

namespace {

using params_dump::Options;

struct Parsed {
    bool ok;
    Options options;
    std::string error; // CLI11's reason, for a refused command line
};

// Builds a command line as the tool would receive it and parses it into a fresh Options. The
// caller passes options alone: the program name goes in front and "file.conf" at the end, so an
// option left without its argument takes that word instead.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "params-dump");
    args.push_back("file.conf");
    // These pointers reach into the strings of `args`, which must not grow or change from here
    // until the parse is done.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    CLI::App app{"", "params-dump"};
    // Starting from a default Options is what lets a test read the default of a limit that its
    // command line does not name.
    Parsed parsed{true, Options{}, ""};
    params_dump::AddDumpOptions(&app, &parsed.options);
    try {
        // The count comes from `args`, so the closing null pointer is left out of it.
        app.parse(static_cast<int>(args.size()), argv.data());
    } catch (const CLI::ParseError &e) {
        parsed.ok = false;
        parsed.error = e.what();
    }
    return parsed;
}

TEST(Options, LimitsHaveTheirDefaults) {
    const Parsed p = Parse({});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.max_includes, 10000);
    EXPECT_EQ(p.options.max_file_size, uint64_t(256) << 20);
    EXPECT_EQ(p.options.max_total_size, uint64_t(1) << 30);
    EXPECT_EQ(p.options.files, std::vector<std::string>{"file.conf"});
}

// A size as text and the bytes it must yield, used both on the bare grammar and through each size
// option.
struct SizeCase {
    const char *text;
    uint64_t bytes;
};

// The last two entries sit at the top of the range: 17179869183 is 2^34 - 1, and shifted left by
// 30 it gives 2^64 - 2^30, the largest whole number of G that 64 bits hold. The casts keep the
// shifts out of 32-bit int, where 4 << 30 would overflow.
const SizeCase kSizes[] = {
    {"0", 0},
    {"1", 1},
    {"1b", 1},
    {"7B", 7},
    {"1k", 1024},
    {"1K", 1024},
    {"1kb", 1024},
    {"1KiB", 1024},
    {"2m", uint64_t(2) << 20},
    {"3M", uint64_t(3) << 20},
    {"3MB", uint64_t(3) << 20},
    {"4g", uint64_t(4) << 30},
    {"5G", uint64_t(5) << 30},
    {"5gib", uint64_t(5) << 30},
    {"18446744073709551615", UINT64_MAX},
    {"17179869183G", uint64_t(17179869183) << 30},
};

// The last entry is 2^34 times 2^30, exactly 2^64, which unchecked 64-bit arithmetic would wrap to
// 0.
const char *const kBadSizes[] = {
    "",
    "k",
    "b",
    "1T",
    "1kk",
    "1ib",
    "1bi",
    "1kbb",
    "-1",
    " 1",
    "1 ",
    "1 k",
    "0x10",
    "1.5M",
    "18446744073709551616", // one past what 64 bits hold
    "17179869184G",         // the same, through the suffix
};

TEST(SizeGrammar, TakesBytesOrAMultipleOf1024) {
    for (const SizeCase &c : kSizes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(params_tools::ParseSize(c.text), c.bytes);
    }
    for (const char *text : kBadSizes) {
        SCOPED_TRACE(text);
        EXPECT_EQ(params_tools::ParseSize(text), std::nullopt);
    }
}

// The help's defaults are written in the grammar, and read back as given.
TEST(SizeGrammar, FormatsASizeAsItsShortestForm) {
    // A suffix is expected only where it divides the size exactly, and then the largest such one.
    // 1000 is no multiple of 1024 and stays plain; 2^30 + 1024 is 1048577 times 1024, and as
    // 1048577 is odd it goes no further than k.
    const struct {
        uint64_t bytes;
        const char *text;
    } cases[] = {{0, "0"},
                 {1000, "1000"},
                 {4096, "4k"},
                 {256u << 20, "256m"},
                 {uint64_t(3) << 30, "3g"},
                 {(uint64_t(1) << 30) + 1024, "1048577k"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(params_tools::FormatSize(c.bytes), c.text);
        EXPECT_EQ(params_tools::ParseSize(c.text), c.bytes);
    }
}

// Every size option, with its argument attached or apart.
TEST(Options, SizeOptionsReadTheGrammar) {
    struct Limit {
        const char *option;
        // A pointer to member, so that one loop can check different fields; two of the spellings
        // below share max_file_size.
        uint64_t Options::*field;
    };
    const Limit limits[] = {
        {"--max-file-size", &Options::max_file_size},
        {"--max-size", &Options::max_file_size},
        {"--max-total-size", &Options::max_total_size},
    };
    for (const Limit &limit : limits) {
        SCOPED_TRACE(limit.option);
        for (const SizeCase &c : kSizes) {
            SCOPED_TRACE(c.text);
            const std::string option = limit.option;
            for (const Parsed &p :
                 {Parse({option + "=" + c.text}), Parse({option, c.text})}) {
                ASSERT_TRUE(p.ok) << p.error;
                EXPECT_EQ(p.options.*limit.field, c.bytes);
            }
        }
    }
}

TEST(Options, BadSizesAndCountsAreRefusedWithTheirReason) {
    // An empty argument is no argument to CLI11: "--max-file-size=" takes
    // the next word.
    for (const char *text : kBadSizes) {
        if (*text == '\0')
            continue;
        SCOPED_TRACE(text);
        const Parsed p = Parse({std::string("--max-file-size=") + text});
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, "--max-file-size: invalid size '" +
                               std::string(text) +
                               "' (bytes, or a number and k, m or g)");
    }
    // Counts take digits alone, without the suffixes that sizes allow. The last entry is one past
    // the largest 32-bit int, whose own value CountsTakeDigits expects to be accepted.
    for (const char *text : {"-1", "1k", "+1", " 1", "2147483648"}) {
        SCOPED_TRACE(text);
        const Parsed p = Parse({std::string("--max-includes=") + text});
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error,
                  "--max-includes: invalid number '" + std::string(text) + "'");
    }
    // "file.conf" is taken as the size, and there is no file left.
    EXPECT_FALSE(Parse({"--max-total-size"}).ok);
}

TEST(Options, CountsTakeDigits) {
    for (const char *text : {"0", "1", "2147483647"}) {
        SCOPED_TRACE(text);
        const Parsed p = Parse({"--max-includes", text});
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(std::to_string(p.options.max_includes), text);
    }
    // Short options alone, attached and grouped.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{
             {"-d", "3"}, {"-d3"}, {"-qd3"}}) {
        // In "-qd3" the q takes no argument, so the d after it still gets the 3.
        const Parsed p = Parse(args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.debug_level, 3);
    }
}

TEST(Options, CodePagesAreTheLibrarys) {
    EXPECT_EQ(Parse({"--codepage=932"}).options.codepage, 932);
    const Parsed unknown = Parse({"--codepage=1234"});
    EXPECT_FALSE(unknown.ok);
    // The whole message is compared, so a change to the set of accepted code pages has to be made
    // in this string too.
    EXPECT_EQ(unknown.error, "--codepage: unknown code page 1234 (932, 936, "
                             "949, 950; or 0, 437, 850, 1252)");
}

TEST(NearestName, SuggestsOnlyWhatIsClose) {
    const std::vector<std::string> names = {
        "dump", "get", "list", "lint", "set", "unset", "remove-section"};
    struct Case {
        const char *word;
        std::optional<std::string> nearest;
    };
    // The words with a suggestion are one missing, extra or swapped letter away from it. "lits" is
    // one swap from "list"; counted as two replacements, that swap would tie with "lint", also two
    // away. "x" and the empty word are three edits from "get", which is as long as the name
    // itself, so being nearest is not enough.
    const Case cases[] = {
        {"lnt", "lint"},
        {"lits", "list"},
        {"gte", "get"},
        {"gett", "get"},
        {"unste", "unset"},
        {"unsett", "unset"},
        {"remove-sectoin", "remove-section"},
        {"frobnicate", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(params_tools::NearestName(c.word, names), c.nearest);
    }
}

} // namespace
