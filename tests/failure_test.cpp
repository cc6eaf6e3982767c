// SPDX-License-Identifier: MIT
// Every way a parse can fail or skip a line: each message's exact text and
// level, what the parse does next, the debug-level filter, and that the
// module is idle again after each of them.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "host/client.h"
#include "support/cases.h"

namespace {

using namespace std::string_literals;
using params_test::BadParameter;
using params_test::BadSection;
using params_test::CountingAllocator;
using params_test::kCaseFile;
using params_test::kParameter;
using params_test::kSection;
using params_test::OpenFailure;
using params_test::ParameterEof;
using params_test::ReallocFailure;
using params_test::SectionEof;

// One expected event: a log message with its level, or (level kEvent) a
// callback or result line that every debug level sees.
constexpr int kEvent = INT_MIN;
struct Event {
    // kEvent is lower than any debug level used here, so the one comparison in RunRow keeps
    // callback lines without a special case.
    int level;
    std::string line;
    // For a log message, where it must be raised: the file and function
    // that its prefix names ("params:Section() - ..." is "params:Section").
    std::string origin;
};
// The origin is cut from the text itself: everything before "() -". A text without that marker
// would become its own origin in full.
Event Log(int level, const std::string &text) {
    return {level, params_test::L(level, text),
            text.substr(0, text.find("() -"))};
}
Event S(const std::string &name) { return {kEvent, params_test::S(name), ""}; }
Event P(const std::string &name, const std::string &value) {
    return {kEvent, params_test::P(name, value), ""};
}
// The origin is written out because params_test::Processing returns a finished trace line rather
// than the bare message text that Log takes apart.
Event Processing(const std::string &fname = kCaseFile) {
    return {3, params_test::Processing(fname), "params:pm_process"};
}
const Event kFailed = Log(0, params_test::kFailedText);

struct Row {
    const char *name;
    std::string input;
    std::vector<Event> events; // the R line follows
    int result;
    // Makes one allocation fail. Setting it also changes what RunRow expects: exactly one failed
    // allocation, where a row without it must have none.
    std::function<void(CountingAllocator &)> arm = nullptr;
    std::string path = kCaseFile; // another name is looked for on disk
    // Value given to the global in_client for the row. It matters for a file that cannot be
    // opened: the message moves from level 0 to level 1 when it is set.
    int client = 0;
};

// Runs a row at debug levels -1 to 3: at each, exactly the messages whose
// level it reaches are logged, and the rest of the trace does not change.
void RunRow(const Row &row) {
    SCOPED_TRACE(row.name);
    // Global state, restored at the end. The checks in between are EXPECTs, which do not return
    // early, so the restore is reached even when a row fails.
    const int saved_client = in_client;
    in_client = row.client;
    for (int level = -1; level <= 3; ++level) {
        SCOPED_TRACE("debug level " + std::to_string(level));
        std::string expected;
        std::vector<std::string> origins;
        for (const Event &e : row.events) {
            if (e.level > level)
                continue;
            expected += e.line;
            if (e.level != kEvent)
                origins.push_back(e.origin);
        }
        expected += "R " + std::to_string(row.result) + "\n";
        {
            CountingAllocator alloc;
            params_test::MemoryFiles files;
            // Served under kCaseFile even if the row parses another path; the input then goes
            // unused and the lookup falls through to the disk.
            files.Add(kCaseFile, row.input);
            params_test::Recorder rec(level);
            // Armed last, immediately before the parse, so that the failure hits one of the
            // parse's own allocations and not the setup.
            if (row.arm)
                row.arm(alloc);
            EXPECT_EQ(rec.Parse(row.path), row.result);
            EXPECT_EQ(rec.Trace(), expected);
            EXPECT_EQ(rec.LogOrigins(), origins);
            EXPECT_EQ(alloc.live(), 0);
            EXPECT_EQ(alloc.failures(), row.arm ? 1 : 0);
        }
        params_test::ExpectIdle();
    }
    in_client = saved_client;
}

template <typename Rows> void RunRows(const Rows &rows) {
    for (const Row &r : rows)
        RunRow(r);
}

// The allocating calls of a parse, in order: the record, the file's bytes,
// the line buffer, then each growth step.
auto FailCall(long n) {
    return [n](CountingAllocator &a) { a.FailCall(n); };
}
// Refuses each realloc from then on, yet RunRow still counts a single failure, since the parse
// gives up at the first one.
auto FailGrowth() {
    return [](CountingAllocator &a) { a.FailReallocs(true); };
}

// No row expects the progress message or the general failure message: a file that did not open
// yields at most the one open error. As a client that error is hidden at level 0, while the result
// stays 0.
TEST(Failure, OpeningTheFile) {
    const std::string missing = "/nonexistent/params/missing.conf";
    const Row rows[] = {
        {"the record cannot be allocated: no message",
         "[s]\n",
         {},
         0,
         FailCall(1)},
        {"the file's bytes cannot be allocated",
         "[s]\n",
         {Log(0, OpenFailure(kCaseFile, ENOMEM))},
         0,
         FailCall(2)},
        {"no such file",
         "",
         {Log(0, OpenFailure(missing, ENOENT))},
         0,
         nullptr,
         missing},
        {"no such file, as a client",
         "",
         {Log(1, OpenFailure(missing, ENOENT))},
         0,
         nullptr,
         missing,
         1},
        {"a directory",
         "",
         {Log(0, OpenFailure("/", EISDIR))},
         0,
         nullptr,
         "/"},
        {"a directory, as a client",
         "",
         {Log(1, OpenFailure("/", EISDIR))},
         0,
         nullptr,
         "/",
         1},
    };
    RunRows(rows);
}

TEST(Failure, TheLineBuffer) {
    // 1100 bytes exceed the initial 1024, so a name or value of this length forces one growth step
    // wherever it stands.
    const std::string name(1100, 'n');
    const std::string value(1100, 'v');
    // The function named in the message follows the place of the growth: kSection inside brackets,
    // kParameter for names and values. In the last row call 4 grows the buffer to 2048 and
    // succeeds; the 2500-byte value then needs call 5, which fails after [s] was already
    // delivered.
    const Row rows[] = {
        {"the buffer cannot be allocated",
         "[s]\n",
         {Processing(), Log(0, params_test::kBufferFailure)},
         0,
         FailCall(3)},
        {"growth fails in a section name",
         "[" + name + "]\nx = 1\n",
         {Processing(), Log(0, ReallocFailure(kSection)), kFailed},
         0,
         FailGrowth()},
        {"growth fails in a parameter name",
         name + " = v\nx = 1\n",
         {Processing(), Log(0, ReallocFailure(kParameter)), kFailed},
         0,
         FailGrowth()},
        {"growth fails at the end of the input in a name",
         name,
         {Processing(), Log(0, ReallocFailure(kParameter)), kFailed},
         0,
         FailGrowth()},
        {"growth fails in a value",
         "x = " + value + "\ny = 1\n",
         {Processing(), Log(0, ReallocFailure(kParameter)), kFailed},
         0,
         FailGrowth()},
        {"the second growth step fails",
         "[s]\nx = " + std::string(2500, 'v'),
         {Processing(), S("s"), Log(0, ReallocFailure(kParameter)), kFailed},
         0,
         FailCall(5)},
    };
    RunRows(rows);
}

TEST(Failure, SectionHeaders) {
    // Each of these errors ends the parse, so the valid [s] on the next line must not appear in
    // the trace. The NUL row is treated like the end of the input and reports just "ab"; its s
    // suffix keeps the bytes after the NUL, which a plain literal would lose on conversion.
    const Row rows[] = {
        {"a newline before the bracket",
         "[abc\n[s]\n",
         {Processing(), Log(0, BadSection("abc")), kFailed},
         0},
        {"nothing but blanks before the bracket",
         "[ ]\n[s]\n",
         {Processing(), Log(0, params_test::kEmptySection), kFailed},
         0},
        {"the end of the input before the bracket",
         "[abc",
         {Processing(), Log(0, SectionEof("abc")), kFailed},
         0},
        {"a NUL byte before the bracket",
         "[ab\0c]\n[s]\n"s,
         {Processing(), Log(0, SectionEof("ab")), kFailed},
         0},
    };
    RunRows(rows);
}

// A missing name is fatal, but a missing equals sign is only a level 1 message and the result
// stays 1. In the NUL row "na" is reported as cut off, and reading resumes behind the NUL, so "x =
// 1" is still delivered.
TEST(Failure, ParameterLines) {
    const Row rows[] = {
        {"an equals sign before any name",
         "= v\nx = 1\n",
         {Processing(), Log(0, params_test::kInvalidName), kFailed},
         0},
        {"a newline before any equals sign: goes on",
         "name\nx = 1\n",
         {Processing(), Log(1, BadParameter("name")), P("x", "1")},
         1},
        {"the end of the input before any equals sign: success",
         "x = 1\nname ",
         {Processing(), P("x", "1"), Log(1, ParameterEof("name "))},
         1},
        {"a NUL byte before any equals sign: reads on after it",
         "na\0x = 1\n"s,
         {Processing(), Log(1, ParameterEof("na")), P("x", "1")},
         1},
    };
    RunRows(rows);
}

// Runs at level 3 so that an extra message about the refusal would show in the trace; only the
// general failure is expected.
TEST(Failure, RefusingCallbacksLogNothingOfTheirOwn) {
    for (const bool section : {true, false}) {
        SCOPED_TRACE(section ? "section" : "parameter");
        {
            CountingAllocator alloc;
            params_test::MemoryFiles files;
            // The parameter comes before the header, so a refusing parameter callback stops at "x"
            // and [s] is never seen, while a refusing section callback lets "x" through first.
            files.Add(kCaseFile, "x = 1\n[s]\ny = 2\n");
            params_test::Recorder rec(3);
            rec.on_section = [&](const std::string &) {
                return section ? 0 : 1;
            };
            rec.on_parameter = [&](const std::string &, const std::string &) {
                return section ? 1 : 0;
            };
            EXPECT_EQ(rec.Parse(kCaseFile), 0);
            EXPECT_EQ(rec.Trace(), params_test::Processing(kCaseFile) +
                                       params_test::P("x", "1") +
                                       (section ? params_test::S("s") : "") +
                                       params_test::kFailed + "R 0\n");
            EXPECT_EQ(alloc.live(), 0);
        }
        params_test::ExpectIdle();
    }
}

} // namespace
