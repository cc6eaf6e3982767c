// SPDX-License-Identifier: MIT
//
// Test support: table-driven parse cases, run with GoogleTest (the one
// part of the support that needs it; messages.h has the texts and the
// trace lines that rows are written with).
//
// A case names its input bytes (which may hold CR and NUL bytes), the trace
// it must give (see recorder.h) and the result of pm_process. The helpers
// S(), P() and L() of messages.h build trace lines with the recorder's own
// escaping, so a row states the exact names, values and message texts in
// plain C++.
//
//   const Case rows[] = {
//       {"empty name", "[]\n", L(0, kEmptySection) + kFailed, 0},
//   };
//   RunCases(rows);
//
// Each row runs in a fresh Recorder (debug level 1 unless told otherwise),
// a fresh MemoryFiles holding the input as kCaseFile, and a fresh
// CountingAllocator; after the call no block may be live.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_host.h"
#include "support/messages.h"
#include "support/recorder.h"

namespace params_test {

// The name that a case's input is served under.
inline const std::string kCaseFile = "case.conf";

struct Case {
    const char *name;
    std::string input;
    std::string trace; // without the final R line
    int result;
};

// Parses one case's input and checks its trace, its result and that the
// parse left no block behind.
inline void RunCase(const Case &c, int debug_level = 1) {
    SCOPED_TRACE(c.name);
    CountingAllocator alloc;
    MemoryFiles files;
    files.Add(kCaseFile, c.input);
    Recorder rec(debug_level);
    EXPECT_EQ(rec.Parse(kCaseFile), c.result);
    EXPECT_EQ(rec.Trace(), c.trace + "R " + std::to_string(c.result) + "\n");
    EXPECT_EQ(alloc.live(), 0);
}

template <typename Rows> void RunCases(const Rows &rows, int debug_level = 1) {
    for (const Case &c : rows)
        RunCase(c, debug_level);
}

// What one parse of some bytes gave, with the allocator's view of it.
struct Parsed {
    int result;
    std::string trace; // the R line included
    std::vector<size_t> malloc_sizes;
    std::vector<size_t> realloc_sizes;
    long live; // blocks still live after the call
};

// Parses `input` as kCaseFile; `arm` may set the allocator up to fail.
inline Parsed
ParseBytes(const std::string &input, int debug_level = 1,
           const std::function<void(CountingAllocator &)> &arm = nullptr) {
    CountingAllocator alloc;
    MemoryFiles files;
    files.Add(kCaseFile, input);
    Recorder rec(debug_level);
    if (arm)
        arm(alloc);
    const int result = rec.Parse(kCaseFile);
    return {result, rec.Trace(), alloc.malloc_sizes(), alloc.realloc_sizes(),
            alloc.live()};
}

// Checks that the module is idle: a new parse allocates a fresh buffer of
// 1024 bytes, grows it from there, releases everything and reads its file.
inline void ExpectIdle() {
    SCOPED_TRACE("the next parse starts afresh");
    const std::string value(1500, 'v');
    const Parsed got = ParseBytes("[s]\nx = " + value + "\n");
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.trace, S("s") + P("x", value) + "R 1\n");
    // The record, the file's bytes and the line buffer, in that order.
    ASSERT_EQ(got.malloc_sizes.size(), 3u);
    EXPECT_EQ(got.malloc_sizes[2], 1024u);
    EXPECT_EQ(got.realloc_sizes, std::vector<size_t>{2048});
    EXPECT_EQ(got.live, 0);
}

// A case that also states the growth steps that the line buffer takes
// (the sizes asked of Realloc, in order: 2048, 3072, ...).
struct GrowthCase {
    const char *name;
    std::string input;
    std::string trace; // without the final R line
    int result;
    std::vector<size_t> growth;
};

template <typename Rows> void RunGrowthCases(const Rows &rows) {
    for (const GrowthCase &c : rows) {
        SCOPED_TRACE(c.name);
        const Parsed got = ParseBytes(c.input);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.trace, c.trace + "R " + std::to_string(c.result) + "\n");
        EXPECT_EQ(got.realloc_sizes, c.growth);
        EXPECT_EQ(got.live, 0);
    }
}

} // namespace params_test
