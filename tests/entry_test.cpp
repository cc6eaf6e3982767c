// SPDX-License-Identifier: MIT
// pm_process: the life of the shared line buffer, what a callback's result
// does, and nested parses started from a callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "host/debug.h"
#include "params/params.h"
#include "support/cases.h"

namespace {

using params_test::Case;
using params_test::CountingAllocator;
using params_test::kFailed;
using params_test::kParameter;
using params_test::L;
using params_test::MemoryFiles;
using params_test::P;
using params_test::Processing;
using params_test::Recorder;
using params_test::S;

// Counts requests of exactly 1024 bytes, the size the line buffer starts at. Growth goes through
// realloc and is not counted here, but any other block of exactly that size would be, so keep test
// files small enough or large enough not to match.
long BuffersAllocated(const CountingAllocator &alloc) {
    const auto &sizes = alloc.malloc_sizes();
    return std::count(sizes.begin(), sizes.end(), size_t{1024});
}

// Level 3 is needed for these rows to show anything but the result: neither input reaches a
// callback, so the progress message is the only event expected, and the parse still succeeds with
// 1.
TEST(Entry, EmptyAndCommentOnlyFiles) {
    const Case rows[] = {
        {"empty file", "", Processing(params_test::kCaseFile), 1},
        {"comments and empty lines", "# a\n\n; b\n",
         Processing(params_test::kCaseFile), 1},
    };
    params_test::RunCases(rows, 3);
}

TEST(Entry, ProgressMessageNeedsLevel3) {
    params_test::RunCase({"level 2", "[s]\n", S("s"), 1}, 2);
    params_test::RunCase(
        {"level 3", "[s]\n", Processing(params_test::kCaseFile) + S("s"), 1},
        3);
}

TEST(Entry, OneBufferPerOutermostCall) {
    CountingAllocator alloc;
    MemoryFiles files;
    // The 3000-byte value outgrows the 1024-byte buffer twice, to 2048 and then to 3072, where it
    // fits along with its name. The short line after it must reuse the grown block, so no third
    // size may appear below.
    files.Add("a.conf", "[s]\nx = " + std::string(3000, 'v') + "\ny = 1\n");
    Recorder rec(1);
    ASSERT_EQ(rec.Parse("a.conf"), 1);
    EXPECT_EQ(BuffersAllocated(alloc), 1);
    EXPECT_EQ(alloc.realloc_sizes(), (std::vector<size_t>{2048, 3072}));
    EXPECT_EQ(alloc.live(), 0);
    params_test::ExpectIdle();
}

TEST(Entry, CallbackResults) {
    // Any nonzero result lets the parse go on, and the parse's own result
    // is still exactly 1; zero stops it at once.
    for (const int result : {1, 2, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(result);
        CountingAllocator alloc;
        MemoryFiles files;
        files.Add("r.conf", "[s]\na = 1\n[t]\nb = 2\n");
        Recorder rec(1);
        rec.on_section = [&](const std::string &) { return result; };
        rec.on_parameter = [&](const std::string &, const std::string &) {
            return result;
        };
        EXPECT_EQ(rec.Parse("r.conf"), 1);
        EXPECT_EQ(rec.Trace(),
                  S("s") + P("a", "1") + S("t") + P("b", "2") + "R 1\n");
    }
    struct Refusal {
        const char *name;
        // Chooses which callback returns 0; the other one returns 1, so the refusal can come from
        // only one place.
        bool section;
        std::string trace;
    };
    // Both rows parse the same file. With the section callback refusing, the trace ends at [s] and
    // "a" is never delivered; with the parameter callback refusing, [s] and "a" get through but
    // [t] does not.
    const Refusal refusals[] = {
        {"section callback returns 0", true, S("s") + kFailed + "R 0\n"},
        {"parameter callback returns 0", false,
         S("s") + P("a", "1") + kFailed + "R 0\n"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        {
            CountingAllocator alloc;
            MemoryFiles files;
            files.Add("r.conf", "[s]\na = 1\n[t]\nb = 2\n");
            Recorder rec(1);
            rec.on_section = [&](const std::string &) {
                return r.section ? 0 : 1;
            };
            rec.on_parameter = [&](const std::string &, const std::string &) {
                return r.section ? 1 : 0;
            };
            EXPECT_EQ(rec.Parse("r.conf"), 0);
            EXPECT_EQ(rec.Trace(), r.trace);
            EXPECT_EQ(alloc.live(), 0);
        }
        // Placed after the inner block, when the row's allocator, files and recorder are gone but
        // its SCOPED_TRACE is still active, so state left over from a refusal is reported under
        // this row's name.
        params_test::ExpectIdle();
    }
}

// Records, for each message, how many blocks were live and how many had
// been allocated when it was raised.
struct Snapshot {
    std::string text;
    long live;
    long mallocs;
};
struct SnapshotSink {
    // Borrowed, not owned: the allocator must outlive the time the sink is installed, because its
    // counters are read on each message.
    CountingAllocator *alloc;
    std::vector<Snapshot> seen;
    // Static so that it can be passed as a plain function pointer; the object travels through the
    // user pointer. The counters are read while the message is being raised, which is what lets
    // the test tell a release before a message from one after it.
    static void Sink(void *user, int, const char *, const char *, int,
                     const char *text) {
        auto *self = static_cast<SnapshotSink *>(user);
        self->seen.push_back(
            {text, self->alloc->live(), self->alloc->mallocs()});
    }
};

int Accept(char *) { return 1; }
int Refuse(char *, char *) { return 0; }
// Ignores its arguments and parses bad.conf whatever the parameter is. Refuse makes that parse
// return 0, and passing the 0 on makes the outer parse stop too, so one call produces two failure
// messages.
int IncludeRefusing(char *, char *) {
    return pm_process("bad.conf", Accept, Refuse);
}

// Calls pm_process directly with its own sink, so it has to set and restore the debug level and
// the sink by hand. Neither file has a section header, so Accept is passed but not called.
TEST(Entry, OrderOfReleaseAndMessages) {
    CountingAllocator alloc;
    MemoryFiles files;
    files.Add("outer.conf", "inc = 1\n");
    files.Add("bad.conf", "x = 1\n");
    SnapshotSink sink{&alloc, {}};
    // The level is global and outlives the test, so it is put back afterwards. Level 3 lets the
    // progress messages through, which mark the points where each file has just been opened.
    const int saved_level = DEBUGLEVEL_CLASS[0];
    DEBUGLEVEL_CLASS[0] = 3;
    params_set_log_sink(&SnapshotSink::Sink, &sink);
    const int result = pm_process("outer.conf", Accept, IncludeRefusing);
    // The sink is a local object, so it is uninstalled before the checks; a later message would
    // otherwise reach a dangling pointer once the test returns.
    params_set_log_sink(nullptr, nullptr);
    DEBUGLEVEL_CLASS[0] = saved_level;

    EXPECT_EQ(result, 0);
    const std::string &failed = params_test::kFailedText;
    // An ASSERT because the checks below index up to seen[3]. The four are the outer and nested
    // progress messages, then the nested and outer failures.
    ASSERT_EQ(sink.seen.size(), 4u);
    // The progress message comes after the record and the file's bytes and
    // before the line buffer.
    EXPECT_EQ(sink.seen[0].text, params_test::ProcessingText("outer.conf"));
    EXPECT_EQ(sink.seen[0].mallocs, 2);
    // The nested call takes no buffer, and has closed its own file before
    // it reports: the outer record, bytes and buffer are all that is live.
    EXPECT_EQ(sink.seen[1].mallocs, 5);
    EXPECT_EQ(sink.seen[2].text, failed);
    // Five blocks were allocated: record, bytes and buffer for the outer parse, record and bytes
    // for the nested one. The nested pair is already released, which leaves 5 - 2 = 3.
    EXPECT_EQ(sink.seen[2].live, 3);
    EXPECT_EQ(sink.seen[2].mallocs, 5);
    // The outermost call releases the buffer and closes its file before it
    // reports.
    EXPECT_EQ(sink.seen[3].text, failed);
    EXPECT_EQ(sink.seen[3].live, 0);
    params_test::ExpectIdle();
}

// A recorder whose parameter callback follows "include = FILE" with a
// nested parse, and returns `include_result` (or the nested result when it
// is negative).
struct Includer {
    // The callback captures this, so an Includer must stay where it was built: a copy or a moved
    // object would carry a callback that still drives the first one's recorder.
    explicit Includer(int level = 1, int include_result = 1) : rec(level) {
        rec.on_parameter = [this, include_result](const std::string &name,
                                                  const std::string &value) {
            if (name != "include")
                return 1;
            // The nested parse reports to the same recorder, so its events and its own "R" line
            // land in the middle of the outer trace, right after the "include" parameter that
            // started it.
            const int nested = rec.Parse(value);
            return include_result < 0 ? nested : include_result;
        };
    }
    Recorder rec;
};

// Three files deep, with lines left to read after each include. Each outer parse must pick up at
// its own next line although the nested parse has used the same line buffer in between.
TEST(Entry, NestedParseDeliversInPlace) {
    CountingAllocator alloc;
    MemoryFiles files;
    files.Add("outer.conf", "a = 1\ninclude = inner.conf\nb = 2\n[t]\nc = 3\n");
    // The leading bytes are a UTF-8 byte order mark. The trace expects plain [i] as the first
    // event, so the mark has to be skipped in a nested file as well.
    files.Add("inner.conf",
              "\xEF\xBB\xBF[i]\nx = 1\ninclude = deep.conf\ny = 2\n");
    files.Add("deep.conf", "[d]\nz = 3\n");
    Includer inc(3);
    EXPECT_EQ(inc.rec.Parse("outer.conf"), 1);
    EXPECT_EQ(inc.rec.Trace(),
              Processing("outer.conf") + P("a", "1") +
                  P("include", "inner.conf") + Processing("inner.conf") +
                  S("i") + P("x", "1") + P("include", "deep.conf") +
                  Processing("deep.conf") + S("d") + P("z", "3") + "R 1\n" +
                  P("y", "2") + "R 1\n" + P("b", "2") + S("t") + P("c", "3") +
                  "R 1\n");
    EXPECT_EQ(BuffersAllocated(alloc), 1);
    EXPECT_EQ(alloc.live(), 0);
    params_test::ExpectIdle();
}

// The text after the bracket is dropped without an event, and that must still work when a nested
// parse has run between reading the header and reading the rest of its line.
TEST(Entry, NestedParseFromASectionCallback) {
    CountingAllocator alloc;
    MemoryFiles files;
    files.Add("outer.conf", "[inc] rest of the line\nb = 2\n");
    files.Add("inner.conf", "x = 1\n");
    Recorder rec(1);
    // This callback also serves the nested parse, so inner.conf must not contain a section header:
    // one would make it include itself without end.
    rec.on_section = [&](const std::string &) {
        return rec.Parse("inner.conf");
    };
    EXPECT_EQ(rec.Parse("outer.conf"), 1);
    EXPECT_EQ(rec.Trace(),
              S("inc") + P("x", "1") + "R 1\n" + P("b", "2") + "R 1\n");
    EXPECT_EQ(BuffersAllocated(alloc), 1);
    EXPECT_EQ(alloc.live(), 0);
}

// The inner value takes the buffer from 1024 through 2048 to 3072. The outer value of 2500 needs
// more than 2048 but fits in 3072, so growth that was undone on return would show up as further
// realloc calls.
TEST(Entry, GrowthInANestedParseIsKept) {
    const std::string inner_value(3000, 'i');
    const std::string outer_value(2500, 'o');
    CountingAllocator alloc;
    MemoryFiles files;
    files.Add("outer.conf", "include = inner.conf\nb = " + outer_value + "\n");
    files.Add("inner.conf", "x = " + inner_value + "\n");
    Includer inc;
    EXPECT_EQ(inc.rec.Parse("outer.conf"), 1);
    EXPECT_EQ(inc.rec.Trace(), P("include", "inner.conf") +
                                   P("x", inner_value) + "R 1\n" +
                                   P("b", outer_value) + "R 1\n");
    // The outer line fits in the block the nested parse grew.
    EXPECT_EQ(alloc.realloc_sizes(), (std::vector<size_t>{2048, 3072}));
    EXPECT_EQ(BuffersAllocated(alloc), 1);
    EXPECT_EQ(alloc.live(), 0);
    params_test::ExpectIdle();
}

TEST(Entry, NestedFailuresGoBackToTheCallback) {
    struct Row {
        const char *name;
        // The path must not exist on disk: when no row content is served under it, the open has to
        // fail with ENOENT.
        std::string inner; // served under that name; empty: no such file
        int include_result;
        std::string trace;
        int result;
    };
    const std::string missing = "/nonexistent/params/inner.conf";
    const std::string open_failed =
        L(0, params_test::OpenFailure(missing, ENOENT));
    // A parse failure logs two messages, the cause and then the general failure, whereas a failed
    // open logs just one.
    const std::string empty_name = L(0, params_test::kEmptySection) + kFailed;
    // The first "R 0" in each trace is the nested result. If the callback answers 1 the outer
    // parse delivers "b" and succeeds; if it passes the 0 up, the outer parse adds its own failure
    // message and returns 0.
    const Row rows[] = {
        {"open failure, callback goes on", "", 1,
         P("include", missing) + open_failed + "R 0\n" + P("b", "2"), 1},
        {"open failure passed up", "", -1,
         P("include", missing) + open_failed + "R 0\n" + kFailed, 0},
        {"parse failure, callback goes on", "[]\nx = 1\n", 1,
         P("include", missing) + empty_name + "R 0\n" + P("b", "2"), 1},
        {"parse failure passed up", "[]\n", -1,
         P("include", missing) + empty_name + "R 0\n" + kFailed, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        {
            CountingAllocator alloc;
            MemoryFiles files;
            files.Add("outer.conf", "include = " + missing + "\nb = 2\n");
            if (!r.inner.empty())
                files.Add(missing, r.inner);
            Includer inc(1, r.include_result);
            EXPECT_EQ(inc.rec.Parse("outer.conf"), r.result);
            EXPECT_EQ(inc.rec.Trace(),
                      r.trace + "R " + std::to_string(r.result) + "\n");
            EXPECT_EQ(alloc.live(), 0);
        }
        params_test::ExpectIdle();
    }
}

// A realloc that fails leaves the old block valid, so the outer parse can go on using it. The
// 1500-byte values need exactly one step, from 1024 to 2048, in either file.
TEST(Entry, FailedGrowthInANestedParseKeepsTheOldBlock) {
    const std::string long_value(1500, 'v');
    CountingAllocator alloc;
    MemoryFiles files;
    files.Add("outer.conf",
              "a = 1\ninclude = inner.conf\nb = " + long_value + "\nc = 3\n");
    files.Add("inner.conf", "x = " + long_value + "\n");
    Recorder rec(1);
    rec.on_parameter = [&](const std::string &name, const std::string &) {
        if (name != "include")
            return 1;
        // Failure is switched on for the nested parse alone; left on, it would also break the
        // growth that the outer line "b" needs.
        alloc.FailReallocs(true);
        EXPECT_EQ(rec.Parse("inner.conf"), 0);
        alloc.FailReallocs(false);
        return 1; /* go on regardless */
    };
    EXPECT_EQ(rec.Parse("outer.conf"), 1);
    EXPECT_EQ(rec.Trace(), P("a", "1") + P("include", "inner.conf") +
                               L(0, params_test::ReallocFailure(kParameter)) +
                               kFailed + "R 0\n" + P("b", long_value) +
                               P("c", "3") + "R 1\n");
    // The failed step left the size as it was, so the outer parse grows
    // from 1024 to 2048 again.
    EXPECT_EQ(alloc.realloc_sizes(), (std::vector<size_t>{2048, 2048}));
    // The refused request is listed among the sizes as well, so two entries with one failure mean
    // that the second attempt succeeded.
    EXPECT_EQ(alloc.failures(), 1);
    EXPECT_EQ(BuffersAllocated(alloc), 1);
    EXPECT_EQ(alloc.live(), 0);
    params_test::ExpectIdle();
}

} // namespace
