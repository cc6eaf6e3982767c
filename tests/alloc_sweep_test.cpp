// SPDX-License-Identifier: MIT
// The allocation-failure sweep: for each scenario, fail the 1st, 2nd, ...
// allocating call in turn until the scenario needs no more. Every run must
// end without a crash or a leak, report the failure with the message that
// belongs to the allocation that failed, leave the module idle, and let a
// normal parse afterwards deliver exactly what it delivers on a fresh start.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <ostream>
#include <string>

#include "support/fake_host.h"
#include "support/messages.h"
#include "support/recorder.h"

namespace {

using params_test::CountingAllocator;
using params_test::L;
using params_test::MemoryFiles;
using params_test::Recorder;

struct Scenario {
    const char *name;
    std::map<std::string, std::string> files; // "main" is parsed
    // Each allocating call of a clean parse, in order: R the file record,
    // D the file's bytes, B the line buffer, G a growth step; upper case in
    // the outermost file, lower case in a nested one.
    std::string calls;
    const char *grower;        // the scanner that grows the outer file
    const char *nested_grower; // and the one that grows a nested file
};

// The prefix of the messages raised in a scanner.
const std::string &Where(const std::string &scanner) {
    return scanner == "Section" ? params_test::kSection
                                : params_test::kParameter;
}

// Names the scenario in failure messages rather than dumping its bytes.
void PrintTo(const Scenario &sc, std::ostream *os) { *os << sc.name; }

std::string Repeat(char c, size_t n) { return std::string(n, c); }

const Scenario kScenarios[] = {
    {"PlainFile",
     {{"main", "# plain\n[s]\nx = 1\ny = two words\n"}},
     "RDB",
     "",
     ""},
    {"LongValueGrowsFourTimes",
     // "x" NUL then 5000 characters and the newline: 5120 bytes needed.
     {{"main", "[s]\nx = " + Repeat('v', 5000) + "\nlast = 1\n"}},
     "RDBGGGG",
     "Parameter",
     ""},
    {"LongSectionGrowsTwice",
     // 2500 characters and "]": 3072 bytes needed.
     {{"main", "[" + Repeat('s', 2500) + "]\nx = 1\n"}},
     "RDBGG",
     "Section",
     ""},
    {"LongContinuedNameGrowsOnce",
     {{"main", Repeat('n', 700) + " \\\n" + Repeat('m', 700) + " = v\n"}},
     "RDBG",
     "Parameter",
     ""},
    {"NestedIncludeGrowsInside",
     {{"main", "[outer]\ninclude = inner\nlast = 1\n"},
      {"inner", "[inner]\nlong = " + Repeat('w', 3000) + "\n"}},
     "RDBrdgg",
     "",
     "Parameter"},
    {"NestedTwiceGrowsInBoth",
     {{"main", "include = inner\nbig = " + Repeat('x', 2200) +
                   "\ninclude = inner\nlast = 1\n"},
      {"inner", "[" + Repeat('i', 1500) + "]\ny = 2\n"}},
     // the first include grows to 2048, the outer value to 3072; the
     // second include fits.
     "RDBrdgGrd",
     "Parameter",
     "Section"},
};

class AllocSweep : public ::testing::TestWithParam<Scenario> {};

// Parses "main" with a parameter callback that includes the file named by
// any parameter "include" and then goes on whatever the nested result.
std::string ParseMain(Recorder &rec) {
    rec.Clear();
    rec.on_parameter = [&rec](const std::string &name,
                              const std::string &value) {
        if (name == "include")
            rec.Parse(value);
        return 1;
    };
    rec.Parse("main");
    return rec.Trace();
}

TEST_P(AllocSweep, EveryAllocationFailureIsReportedAndRecovered) {
    const Scenario &sc = GetParam();
    MemoryFiles files;
    for (const auto &f : sc.files)
        files.Add(f.first, f.second);
    Recorder rec(0); // level 0: exactly the messages that stop a parse

    std::string clean;
    {
        CountingAllocator alloc;
        clean = ParseMain(rec);
        ASSERT_EQ(alloc.calls(), static_cast<long>(sc.calls.size()))
            << "the scenario's allocation plan is stale\n"
            << clean;
        ASSERT_EQ(alloc.live(), 0);
        ASSERT_EQ(clean.find("L "), std::string::npos) << clean;
    }

    for (size_t k = 1; k <= sc.calls.size(); ++k) {
        const char kind = sc.calls[k - 1];
        SCOPED_TRACE(std::string(sc.name) + ": allocating call " +
                     std::to_string(k) + " (" + kind + ") fails");
        std::string trace;
        {
            CountingAllocator alloc;
            alloc.FailCall(static_cast<long>(k));
            trace = ParseMain(rec);
            EXPECT_EQ(alloc.failures(), 1);
            EXPECT_EQ(alloc.live(), 0) << "leaked blocks";
        }

        // A failure in the outermost file ends the parse; one in a nested
        // file is that file's result only, and the outer file reads on.
        const bool nested = kind >= 'a' && kind <= 'z';
        const std::string last = nested ? "R 1\n" : "R 0\n";
        ASSERT_GE(trace.size(), last.size());
        EXPECT_EQ(trace.substr(trace.size() - last.size()), last) << trace;

        switch (kind) {
        case 'R':
        case 'r':
            // The record fails silently, and so does its file's parse.
            EXPECT_EQ(trace.find("L "), std::string::npos) << trace;
            break;
        case 'D':
        case 'd':
            EXPECT_NE(trace.find(L(0, params_test::OpenFailure(
                                          nested ? "inner" : "main", ENOMEM))),
                      std::string::npos)
                << trace;
            break;
        case 'B':
            EXPECT_EQ(trace, L(0, params_test::kBufferFailure) + "R 0\n");
            break;
        case 'G':
        case 'g':
            EXPECT_NE(
                trace.find(L(0, params_test::ReallocFailure(Where(
                                    nested ? sc.nested_grower : sc.grower))) +
                           params_test::kFailed + "R 0\n"),
                std::string::npos)
                << trace;
            break;
        default:
            FAIL() << "unknown kind " << kind;
        }
        if (nested) { // the outer file's last parameter still arrives
            EXPECT_NE(trace.find("P \"last\" \"1\"\nR 1\n"), std::string::npos)
                << trace;
        }

        // Idle again: the next parse starts from scratch with a fresh
        // 1024-byte buffer and delivers what a first parse delivers.
        CountingAllocator alloc;
        EXPECT_EQ(ParseMain(rec), clean);
        ASSERT_GE(alloc.malloc_sizes().size(), 3u);
        EXPECT_EQ(alloc.malloc_sizes()[2], 1024u);
        EXPECT_EQ(alloc.live(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AllocSweep, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
