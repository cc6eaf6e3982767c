// SPDX-License-Identifier: MIT
// params_parse() as a call: what it comes to (each result kind, its errno
// and the line it arose on, includes that fail or are refused for each
// reason while the including file reads on), that every handler gets the
// caller's pointer, and parses started from inside handlers: of either
// kind, inside either kind, each with its messages where they belong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/debug.h"
#include "host/host.h"
#include "support/fake_host.h"
#include "support/messages.h"
#include "support/parse_recorder.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using params_test::BadParameter;
using params_test::CountingAllocator;
using params_test::IncludeNotFollowed;
using params_test::kEmptySection;
using params_test::kFailedText;
using params_test::MessageLine;
using params_test::OpenFailure;
using params_test::ParseEvent;
using params_test::ParseRecorder;
using params_test::ResultLine;
using params_test::TempDir;

// Recorder traces are one string with a newline after every event, so the expected events are
// joined the same way, the last one included. An empty list gives an empty string.
std::string Lines(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// A file event of a file opened and read (stopped or not) to where it
// ended, of `length` bytes; or of one that could not be opened.
std::string FileEv(const std::string &name, int depth, params_result result,
                   size_t length, int error = 0) {
    // A file that could not be opened has an all-zero stop. For any other result both the second
    // and the last field take `length`, so each expected event depends on the exact byte count of
    // the test's text: "[s]\nx = 1\n" is 4 + 6 = 10. Editing a text means recounting its number.
    const params_stop stop = result == PARAMS_CANNOT_OPEN
                                 ? params_stop{0, 0, 0, 0}
                                 : params_stop{0, length, 1, length};
    return params_test::FileLine(name, depth, result, error, stop);
}

// Items without locations, as the recorder writes them.
std::string S(const std::string &name) {
    // The final "-" stands where a recorder with `locations` set writes the file name, position
    // and extent, as the traces in StandardInput show. These helpers therefore fit only parses
    // that leave `locations` off.
    return "S " + params_test::Escape(name) + " -";
}
std::string P(const std::string &name, const std::string &value) {
    return "P " + params_test::Escape(name) + " " + params_test::Escape(value) +
           " -";
}

// ---- Results ------------------------------------------------------------

struct ResultRow {
    // Rows are filled by position, so the order of the members matters. A row that needs a late
    // member passes nullptr for the ones before it: the "none.conf" row gives three, for `set`,
    // `stop_at` and `arm`, to reach `path`. A new member belongs at the end, or the existing rows
    // shift.
    const char *name;
    // Files written to the row's directory; "main.conf" is parsed unless
    // `path` names another (relative to the directory).
    std::vector<std::pair<std::string, std::string>> files;
    // One entry for each event in the order it happens. An include's events come between the
    // `include` parameter that named it and the including file's next item, and a file's own event
    // comes after everything read from it.
    std::vector<std::string> trace; // the R line last
    // Runs after the common options are set, so a row can override any of them.
    std::function<void(params_options &)> set = nullptr;
    // The item (by name) whose handler returns 0.
    const char *stop_at = nullptr;
    // Gets the row's allocator before the parse starts, for rows that need allocations to fail.
    std::function<void(CountingAllocator &)> arm = nullptr;
    // Joined to the test directory by RunResultRow. A row may name something it doesn't write,
    // such as a missing file or the directory "sub".
    std::string path = "main.conf";
    bool from_text = false; // main.conf's bytes as a buffer of that name
};

// Writes the row's files, parses once with params_parse() and compares the whole trace. Where the
// row allows it, it then parses the same path with pm_process and checks that both report the
// same. The directory is shared by all rows, so files of earlier rows stay there unless a later
// row writes the same name again.
void RunResultRow(const TempDir &dir, const ResultRow &row) {
    SCOPED_TRACE(row.name);
    for (const auto &f : row.files)
        dir.Write(f.first, f.second);
    // `path` and `text` are locals because the options hold only raw pointers into them. They have
    // to stay alive and unchanged until the run is over.
    const std::string path = dir / row.path;
    // The buffer form uses the first file of the row, so main.conf has to come first in `files`.
    // The text also serves below to decide whether the row has includes, and is empty for rows
    // that write no files.
    const std::string text = row.files.empty() ? "" : row.files[0].second;
    // Never handed to the parse: it takes effect by existing, so it has to be constructed before
    // the run and armed before it too.
    CountingAllocator alloc;
    if (row.arm)
        row.arm(alloc);
    ParseRecorder rec;
    params_options &o = rec.options;
    // A parse takes either a buffer with its length and display name, or a path. The display name
    // here is the full path, which lets the buffer's relative includes be looked up in the test
    // directory.
    if (row.from_text) {
        o.text = text.data();
        o.length = text.size();
        o.name = path.c_str();
    } else {
        o.path = path.c_str();
    }
    // Level 1 lets through the failures (level 0) and the bad-line messages (level 1) but not the
    // "processing" message at level 3, which is why no row lists one.
    o.own_level = 1;
    o.level = 1;
    if (row.set)
        row.set(o);
    // Called for sections and parameters alike. Returning 0 stops the parse and 1 lets it go on.
    // The null check comes first because a string can't be compared with a null `stop_at`.
    rec.on_item = [&](const ParseEvent &e) {
        return row.stop_at != nullptr && e.name == row.stop_at ? 0 : 1;
    };
    const params_result r = rec.Run();
    // The trace ends with the R line, so this one comparison covers the items, messages, file
    // events, result, errno and line together.
    EXPECT_EQ(rec.Trace(), Lines(row.trace));
    // The result is given twice, as the return value and in the status, and the two have to agree.
    EXPECT_EQ(r, rec.status().result);
    // Holds for the failing rows as well: a parse that is stopped, refused an include or out of
    // memory still has to free each block it took.
    EXPECT_EQ(alloc.live(), 0);

    // pm_process on a file whose includes are not followed gives the same
    // items and messages, and 1 exactly when params_parse says parsed.
    const bool includes =
        o.ignore_includes == 0 &&
        text.find(o.include_name != nullptr
                      ? o.include_name
                      : PARAMS_DEFAULT_INCLUDE_NAME) != std::string::npos;
    // Rows with a `stop_at` are left out because the plain recorder below has no callback that
    // would return 0. Rows with an armed allocator are left out too, as `alloc` is still in force
    // here.
    if (!includes && !row.from_text && !row.arm && row.stop_at == nullptr) {
        // The process-wide level is 1, the same as the row's own level, so both parses let the
        // same messages through.
        params_test::Recorder plain(1);
        const int pm = plain.Parse(path);
        EXPECT_EQ(pm, r == PARAMS_PARSED ? 1 : 0);
        // The expected plain trace is rebuilt from the events just recorded rather than from the
        // row. File events are dropped, and messages keep only their level and text, without file,
        // line or column.
        std::string expected;
        for (const ParseEvent &e : rec.Events()) {
            if (e.kind == ParseEvent::kSection)
                expected += params_test::S(e.name);
            else if (e.kind == ParseEvent::kParameter)
                expected += params_test::P(e.name, e.value);
            else if (e.kind == ParseEvent::kMessage)
                expected += params_test::L(e.level, e.text);
        }
        EXPECT_EQ(plain.Trace(), expected + "R " + std::to_string(pm) + "\n");
    }
}

// The rows fix how one result is chosen from several failures. A stop in the top file wins, even
// over an include that failed earlier; otherwise the first include that failed or was refused
// decides, and the top file's own event still says parsed. The line is that of the top file,
// whatever the depth of the fault. A handler returning 0 inside an include ends the including
// files as well, while a malformed include ends only itself.
TEST(ParseResults, EachKindWithItsErrorAndLine) {
    PARAMS_SKIP_ON_WINDOWS("no FIFOs");
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // "sub" serves two purposes: it is the directory that can't be opened as a file, and it holds
    // the a.conf whose own include must be looked up beside it, as sub/none.conf and not
    // none.conf.
    ASSERT_EQ(params_test::MakeDirectory(dir / "sub"), 0);
    ASSERT_NE(dir.Fifo("fifo"), "");
    const std::string main = dir / "main.conf";
    // Makes the full name of a file in the directory, as messages and events show it. No row may
    // create "none.conf", because the rows share the directory and several depend on its absence.
    const auto at = [&](const std::string &name) { return dir / name; };
    // Long enough that its line outgrows the line buffer and needs a reallocation, while "x = 1"
    // before it doesn't. The out-of-memory row therefore still delivers x. Its file has 6 + 4 +
    // 1100 + 1 = 1111 bytes.
    const std::string v(1100, 'v');

    // The limits are set to the edge. With max_include_depth 1, a.conf at depth 1 is read and
    // b.conf at depth 2 is refused. With max_include_bytes 39, main.conf (34) and a.conf (4) make
    // 38, which still fits; b.conf's 6 would make 44, so it is refused before it is read. A
    // refused include has a message but no file event, whereas one that can't be opened has both.
    const ResultRow rows[] = {
        {"parsed",
         {{"main.conf", "[s]\nx = 1\n"}},
         {S("s"), P("x", "1"), FileEv(main, 0, PARAMS_PARSED, 10),
          ResultLine(PARAMS_PARSED)}},
        {"cannot open: no such file",
         {},
         {MessageLine(0, at("none.conf"), 0, 0,
                      OpenFailure(at("none.conf"), ENOENT)),
          FileEv(at("none.conf"), 0, PARAMS_CANNOT_OPEN, 0, ENOENT),
          ResultLine(PARAMS_CANNOT_OPEN, ENOENT)},
         nullptr,
         nullptr,
         nullptr,
         "none.conf"},
        {"cannot open: a directory",
         {},
         {MessageLine(0, at("sub"), 0, 0, OpenFailure(at("sub"), EISDIR)),
          FileEv(at("sub"), 0, PARAMS_CANNOT_OPEN, 0, EISDIR),
          ResultLine(PARAMS_CANNOT_OPEN, EISDIR)},
         nullptr,
         nullptr,
         nullptr,
         "sub"},
        {"malformed, on the line of the fault",
         {{"main.conf", "x = 1\n[]\ny = 2\n"}},
         {P("x", "1"), MessageLine(0, main, 2, 1, kEmptySection),
          MessageLine(0, main, 2, 1, kFailedText),
          FileEv(main, 0, PARAMS_MALFORMED, 15),
          ResultLine(PARAMS_MALFORMED, 0, 2)}},
        {"out of memory, on the line that outgrew the buffer",
         {{"main.conf", "x = 1\ny = " + v + "\n"}},
         {P("x", "1"),
          MessageLine(0, main, 2, 1,
                      params_test::ReallocFailure(params_test::kParameter)),
          MessageLine(0, main, 2, 1, kFailedText),
          FileEv(main, 0, PARAMS_OUT_OF_MEMORY, 1111),
          ResultLine(PARAMS_OUT_OF_MEMORY, 0, 2)},
         nullptr,
         nullptr,
         [](CountingAllocator &a) { a.FailReallocs(true); }},
        {"stopped by a section handler",
         {{"main.conf", "[a]\n[b]\nx = 1\n"}},
         {S("a"), S("b"), MessageLine(0, main, 2, 1, kFailedText),
          FileEv(main, 0, PARAMS_STOPPED, 14),
          ResultLine(PARAMS_STOPPED, 0, 2)},
         nullptr,
         "b"},
        {"stopped by a parameter handler",
         {{"main.conf", "[a]\nx = 1\ny = 2\n"}},
         {S("a"), P("x", "1"), MessageLine(0, main, 2, 1, kFailedText),
          FileEv(main, 0, PARAMS_STOPPED, 16),
          ResultLine(PARAMS_STOPPED, 0, 2)},
         nullptr,
         "x"},
        {"stopped inside an include: on the include's line",
         {{"main.conf", "[a]\ninclude = inc.conf\nz = 1\n"},
          {"inc.conf", "k = 1\nstop = here\n"}},
         {S("a"), P("include", "inc.conf"), P("k", "1"), P("stop", "here"),
          MessageLine(0, at("inc.conf"), 2, 1, kFailedText),
          FileEv(at("inc.conf"), 1, PARAMS_STOPPED, 18),
          MessageLine(0, main, 2, 1, kFailedText),
          FileEv(main, 0, PARAMS_STOPPED, 29),
          ResultLine(PARAMS_STOPPED, 0, 2)},
         nullptr,
         "stop"},
        {"include refused: a loop through another file",
         {{"main.conf", "x = 1\ninclude = a.conf\ny = 2\n"},
          {"a.conf", "include = main.conf\nk = v\n"}},
         {P("x", "1"), P("include", "a.conf"), P("include", "main.conf"),
          MessageLine(
              0, at("a.conf"), 1, 1,
              IncludeNotFollowed(main, "it is already open (include loop)")),
          P("k", "v"), FileEv(at("a.conf"), 1, PARAMS_PARSED, 26), P("y", "2"),
          FileEv(main, 0, PARAMS_PARSED, 29),
          ResultLine(PARAMS_INCLUDE_REFUSED, 0, 2)}},
        {"include refused: deeper than max_include_depth",
         {{"main.conf", "include = a.conf\n"},
          {"a.conf", "include = b.conf\nx = 1\n"},
          {"b.conf", "y = 2\n"}},
         {P("include", "a.conf"), P("include", "b.conf"),
          MessageLine(0, at("a.conf"), 1, 1,
                      IncludeNotFollowed(at("b.conf"),
                                         "includes nest deeper than 1 levels")),
          P("x", "1"), FileEv(at("a.conf"), 1, PARAMS_PARSED, 23),
          FileEv(main, 0, PARAMS_PARSED, 17),
          ResultLine(PARAMS_INCLUDE_REFUSED, 0, 1)},
         [](params_options &o) { o.max_include_depth = 1; }},
        {"include refused: a FIFO, which would block",
         {{"main.conf", "include = fifo\nx = 1\n"}},
         {P("include", "fifo"),
          MessageLine(0, main, 1, 1,
                      IncludeNotFollowed(at("fifo"), "not a regular file")),
          P("x", "1"), FileEv(main, 0, PARAMS_PARSED, 21),
          ResultLine(PARAMS_INCLUDE_REFUSED, 0, 1)}},
        {"include refused: past max_includes, said once",
         {{"main.conf",
           "include = a.conf\ninclude = a.conf\ninclude = a.conf\n"},
          {"a.conf", "x = 1\n"}},
         {P("include", "a.conf"), P("x", "1"),
          FileEv(at("a.conf"), 1, PARAMS_PARSED, 6), P("include", "a.conf"),
          MessageLine(
              0, main, 2, 1,
              IncludeNotFollowed(
                  at("a.conf"),
                  "1 includes have been followed already; no more are")),
          P("include", "a.conf"), FileEv(main, 0, PARAMS_PARSED, 51),
          ResultLine(PARAMS_INCLUDE_REFUSED, 0, 2)},
         [](params_options &o) { o.max_includes = 1; }},
        {"include refused: past max_include_bytes, the named file counted",
         {{"main.conf", "include = a.conf\ninclude = b.conf\n"},
          {"a.conf", "x=1\n"},
          {"b.conf", "y = 2\n"}},
         {P("include", "a.conf"), P("x", "1"),
          FileEv(at("a.conf"), 1, PARAMS_PARSED, 4), P("include", "b.conf"),
          MessageLine(
              0, main, 2, 1,
              IncludeNotFollowed(at("b.conf"),
                                 "the files read would pass 39 bytes; no more "
                                 "includes are followed")),
          FileEv(main, 0, PARAMS_PARSED, 34),
          ResultLine(PARAMS_INCLUDE_REFUSED, 0, 2)},
         [](params_options &o) { o.max_include_bytes = 39; }},
        {"an include that cannot be opened: the file reads on",
         {{"main.conf", "include = none.conf\nx = 1\n"}},
         {P("include", "none.conf"),
          MessageLine(0, main, 1, 1, OpenFailure(at("none.conf"), ENOENT)),
          FileEv(at("none.conf"), 1, PARAMS_CANNOT_OPEN, 0, ENOENT),
          P("x", "1"), FileEv(main, 0, PARAMS_PARSED, 26),
          ResultLine(PARAMS_CANNOT_OPEN, ENOENT, 1)}},
        {"a malformed include: the including file reads on",
         {{"main.conf", "[a]\ninclude = bad.conf\nx = 1\n"},
          {"bad.conf", "y = 1\n[]\nz = 2\n"}},
         {S("a"), P("include", "bad.conf"), P("y", "1"),
          MessageLine(0, at("bad.conf"), 2, 1, kEmptySection),
          MessageLine(0, at("bad.conf"), 2, 1, kFailedText),
          FileEv(at("bad.conf"), 1, PARAMS_MALFORMED, 15), P("x", "1"),
          FileEv(main, 0, PARAMS_PARSED, 29),
          ResultLine(PARAMS_MALFORMED, 0, 2)}},
        {"the first include that fails is the result",
         {{"main.conf", "include = none.conf\ninclude = main.conf\n"}},
         {P("include", "none.conf"),
          MessageLine(0, main, 1, 1, OpenFailure(at("none.conf"), ENOENT)),
          FileEv(at("none.conf"), 1, PARAMS_CANNOT_OPEN, 0, ENOENT),
          P("include", "main.conf"),
          MessageLine(
              0, main, 2, 1,
              IncludeNotFollowed(main, "it is already open (include loop)")),
          FileEv(main, 0, PARAMS_PARSED, 40),
          ResultLine(PARAMS_CANNOT_OPEN, ENOENT, 1)}},
        {"a stop after a failed include is the result",
         {{"main.conf", "include = none.conf\n[]\n"}},
         {P("include", "none.conf"),
          MessageLine(0, main, 1, 1, OpenFailure(at("none.conf"), ENOENT)),
          FileEv(at("none.conf"), 1, PARAMS_CANNOT_OPEN, 0, ENOENT),
          MessageLine(0, main, 2, 1, kEmptySection),
          MessageLine(0, main, 2, 1, kFailedText),
          FileEv(main, 0, PARAMS_MALFORMED, 23),
          ResultLine(PARAMS_MALFORMED, 0, 2)}},
        {"a failure two includes deep: on the top file's include line",
         {{"main.conf", "x = 1\ninclude = sub/a.conf\n"},
          {"sub/a.conf", "include = none.conf\n"}},
         {P("x", "1"), P("include", "sub/a.conf"), P("include", "none.conf"),
          MessageLine(0, at("sub/a.conf"), 1, 1,
                      OpenFailure(at("sub/none.conf"), ENOENT)),
          FileEv(at("sub/none.conf"), 2, PARAMS_CANNOT_OPEN, 0, ENOENT),
          FileEv(at("sub/a.conf"), 1, PARAMS_PARSED, 20),
          FileEv(main, 0, PARAMS_PARSED, 27),
          ResultLine(PARAMS_CANNOT_OPEN, ENOENT, 2)}},
        {"a buffer's includes resolve from its display name",
         {{"main.conf", "include = sub/a.conf\n"}, {"sub/a.conf", "k = v\n"}},
         {P("include", "sub/a.conf"), P("k", "v"),
          FileEv(at("sub/a.conf"), 1, PARAMS_PARSED, 6),
          FileEv(main, 0, PARAMS_PARSED, 21), ResultLine(PARAMS_PARSED)},
         nullptr,
         nullptr,
         nullptr,
         "main.conf",
         true},
        {"another include name: \"include\" is a parameter like any",
         {{"main.conf", "require = a.conf\ninclude = none.conf\n"},
          {"a.conf", "k = v\n"}},
         {P("require", "a.conf"), P("k", "v"),
          FileEv(at("a.conf"), 1, PARAMS_PARSED, 6), P("include", "none.conf"),
          FileEv(main, 0, PARAMS_PARSED, 37), ResultLine(PARAMS_PARSED)},
         [](params_options &o) { o.include_name = "require"; }},
        {"names that begin as the include name does, or that it begins as, "
         "are parameters like any",
         {{"main.conf",
           "includes = none.conf\nincl = none.conf\ninclude = a.conf\n"},
          {"a.conf", "k = v\n"}},
         {P("includes", "none.conf"), P("incl", "none.conf"),
          P("include", "a.conf"), P("k", "v"),
          FileEv(at("a.conf"), 1, PARAMS_PARSED, 6),
          FileEv(main, 0, PARAMS_PARSED, 55), ResultLine(PARAMS_PARSED)}},
        {"includes not followed: a parameter like any",
         {{"main.conf", "include = none.conf\nx = 1\n"}},
         {P("include", "none.conf"), P("x", "1"),
          FileEv(main, 0, PARAMS_PARSED, 26), ResultLine(PARAMS_PARSED)},
         [](params_options &o) { o.ignore_includes = 1; }},
    };
    // The order of the rows matters only through the files they leave behind. Each row that parses
    // main.conf writes it afresh first.
    for (const ResultRow &row : rows)
        RunResultRow(dir, row);
}

// Covers both ways of giving no input: no options at all, and options with neither a path nor a
// text.
TEST(ParseResults, NoInputIsInvalid) {
    params_status status{PARAMS_PARSED, 0, 7};
    EXPECT_EQ(params_parse(nullptr, &status), PARAMS_CANNOT_OPEN);
    EXPECT_EQ(status.error, EINVAL);
    EXPECT_EQ(status.line, 0u);
    const params_options none{};
    // A null status is allowed; the result is then known only from the return value.
    EXPECT_EQ(params_parse(&none, nullptr), PARAMS_CANNOT_OPEN);
}

// "-" reads standard input, shown as "<stdin>", which cannot include
// itself.
TEST(ParseResults, StandardInput) {
    // The third line names the same open file through another name. It has to be refused as a loop
    // although the parse shows itself as "<stdin>" and the include says "/dev/stdin", so comparing
    // the shown names would not be enough.
    TempDir dir;
    const std::string path = dir.Write("stdin.conf", "[s]\nx = 1\n"
                                                     "include = /dev/stdin\n");
    // Descriptor 0 belongs to the whole test process. A duplicate is kept so that it can be put
    // back, and both ASSERTs come before the descriptor is replaced, so an early return leaves
    // standard input as it was.
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 0);
    ::close(fd);
    ParseRecorder rec;
    rec.options.path = "-";
    rec.options.locations = 1;
    rec.options.own_level = 1;
    // Standard input is restored straight after this call and before any check, so the later tests
    // in the process find it unchanged whatever the outcome.
    const params_result r = rec.Run();
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(r, PARAMS_INCLUDE_REFUSED);
    // A location reads name, line:column, then @offset+length, and "v" introduces the value's own
    // position. For the last item, "[s]\n" and "x = 1\n" take 10 bytes, so `include` starts at 10
    // and spans 20, and its value begins 10 further on, at column 11 and offset 20.
    EXPECT_EQ(
        rec.Trace(),
        Lines({"S \"s\" <stdin> 1:1 @0+3 x1",
               "P \"x\" \"1\" <stdin> 2:1 @4+5 x1 v2:5@8",
               "P \"include\" \"/dev/stdin\" <stdin> 3:1 @10+20 x1 v3:11@20",
               MessageLine(
                   0, "<stdin>", 3, 1,
                   IncludeNotFollowed("/dev/stdin",
                                      "it is already open (include loop)")),
               FileEv("<stdin>", 0, PARAMS_PARSED, 31),
               ResultLine(PARAMS_INCLUDE_REFUSED, 0, 3)}));
}

// Every allocating call of a parse with an include failing in turn: memory
// running out stops the parse with its message; a file whose bytes cannot
// be had is one that cannot be opened, with ENOMEM (the including file
// then reads on). Nothing is left allocated, and a parse afterwards gives
// what a first one does.
TEST(ParseResults, EachAllocationFailingInTurn) {
    TempDir dir;
    // The sizes are chosen for the allocations they cause: the 1100-byte section makes the line
    // buffer grow inside the include, and the 2500-byte value makes it grow again in main.conf
    // afterwards.
    const std::string main = dir.Write(
        "main.conf",
        "[s]\ninclude = inc.conf\nx = " + std::string(2500, 'v') + "\n");
    dir.Write("inc.conf", "[" + std::string(1100, 'i') + "]\ny = 1\n");
    // Runs one parse with allocating call number `fail` made to fail, or none when it is 0, and
    // returns the result with the number of allocating calls made. Each run has its own allocator
    // and recorder, so the counting starts again from 1.
    const auto parse = [&](long fail, std::string *trace) {
        CountingAllocator alloc;
        alloc.FailCall(fail);
        ParseRecorder rec;
        rec.options.path = main.c_str();
        rec.options.own_level = 1;
        rec.options.level = 1;
        const params_result r = rec.Run();
        *trace = rec.Trace();
        EXPECT_EQ(alloc.live(), 0) << *trace;
        return std::make_pair(r, alloc.calls());
    };
    std::string clean;
    // The first run, with nothing failing, gives both the reference trace and the number of calls
    // to go through.
    const auto first = parse(0, &clean);
    ASSERT_EQ(first.first, PARAMS_PARSED) << clean;
    // The record, the file, the buffer, the include's path, record and file,
    // a growth step in the include and one more after it.
    ASSERT_EQ(first.second, 8);
    // Counts from 1 because 0 means that no call fails. The last call is included, so each of the
    // eight fails once.
    for (long k = 1; k <= first.second; ++k) {
        SCOPED_TRACE("allocating call " + std::to_string(k));
        std::string trace;
        const params_result r = parse(k, &trace).first;
        const bool no_memory = r == PARAMS_OUT_OF_MEMORY;
        // CANNOT_OPEN alone isn't enough, as a missing file gives it too. The trace must show
        // ENOMEM twice over: as text in the message and as the number before " line " in the R
        // line.
        const bool unloadable =
            r == PARAMS_CANNOT_OPEN &&
            trace.find(std::strerror(ENOMEM)) != std::string::npos &&
            trace.find(" " + std::to_string(ENOMEM) + " line ") !=
                std::string::npos;
        EXPECT_TRUE(no_memory || unloadable) << trace;
        std::string again;
        // Parsing again without a failure must give exactly the first trace, which shows that the
        // failed run left no half-changed state behind for the next one.
        EXPECT_EQ(parse(0, &again).first, PARAMS_PARSED);
        EXPECT_EQ(again, clean);
    }
}

// A file that memory ran out for before it was read (its record, or the
// line buffer) has no stop of its own to tell: its event must not carry
// the stop of an earlier parse of another file (it once took whatever
// params_last_stop() still held).
TEST(ParseResults, AFileNeverReadHasNoStaleStop) {
    TempDir dir;
    const std::string main = dir.Write("main.conf", "include = inc.conf\n");
    dir.Write("inc.conf", "y = 1\n");
    // The text is 4 + 990 + 1 = 995 bytes, a length that no file of this test has. A stop carried
    // over from it would show 995 and can't be mistaken for the 19 bytes of main.conf.
    const std::string earlier = "x = " + std::string(990, 'v') + "\n";
    // Call 3 is main.conf's line buffer; call 5 the include's record.
    for (const long k : {3L, 5L}) {
        SCOPED_TRACE("allocating call " + std::to_string(k));
        {
            // The earlier parse has a scope of its own and is over before the counting allocator
            // exists, so its allocations don't shift the numbering of the calls that are to fail.
            ParseRecorder first;
            first.options.text = earlier.data();
            first.options.length = earlier.size();
            ASSERT_EQ(first.Run(), PARAMS_PARSED);
        }
        CountingAllocator alloc;
        alloc.FailCall(k);
        ParseRecorder rec;
        rec.options.path = main.c_str();
        rec.options.own_level = 1;
        // Below every message level, so not even the failures at level 0 are recorded. Only items,
        // file events and the result remain.
        rec.options.level = -1;
        EXPECT_EQ(rec.Run(), PARAMS_OUT_OF_MEMORY);
        size_t events = 0;
        for (const ParseEvent &e : rec.Events()) {
            // When the include's record fails (call 5), main.conf stops for lack of memory too, so
            // there may be more than one such event and each is checked.
            if (e.kind != ParseEvent::kFile || e.result != PARAMS_OUT_OF_MEMORY)
                continue;
            ++events;
            // Nothing, or at most the file's own length.
            const size_t own = e.depth == 0 ? 19 : 0;
            EXPECT_TRUE(e.stop.length == 0 || e.stop.length == own)
                << params_test::EventLine(e);
            EXPECT_LE(e.stop.offset, e.stop.length)
                << params_test::EventLine(e);
            EXPECT_EQ(e.stop.at_nul, 0) << params_test::EventLine(e);
        }
        // Without this the loop could pass by finding no event to check.
        EXPECT_GE(events, 1u) << rec.Trace();
    }
}

// ---- The user pointer and nested parses ---------------------------------

// Each handler of a call gets that call's pointer, nothing else: a parse
// started from a handler has its own, and the outer one's come back after.
TEST(Nesting, AParseInsideAHandlerHasItsOwnPointerAndMessages) {
    const std::string outer_text = "[outer]\nnest = 1\nbad outer\nafter = 1\n";
    const std::string inner_text = "[inner]\nbad inner\nk = v\n";
    // The inner parse runs once with a message handler and once without, which decides where its
    // "bad inner" goes. The outer parse has to come out the same both times.
    for (const bool inner_handler : {true, false}) {
        SCOPED_TRACE(inner_handler ? "inner messages to its handler"
                                   : "inner messages to the process sink");
        params_test::Recorder sink(1); // the process-wide sink and level
        ParseRecorder outer, inner;
        outer.options.text = outer_text.data();
        outer.options.length = outer_text.size();
        outer.options.name = "outer.conf";
        outer.options.locations = 1;
        outer.options.own_level = 1;
        outer.options.level = 1;
        inner.options.text = inner_text.data();
        inner.options.length = inner_text.size();
        inner.options.name = "inner.conf";
        inner.options.locations = 1;
        // In the second round `own_level` is 0 while `level` says 3. If that 3 were obeyed, the
        // inner parse's "processing" message would turn up in the sink next to "bad inner", and
        // the check at the end would fail.
        inner.options.own_level = inner_handler ? 1 : 0;
        inner.options.level = inner_handler ? 1 : 3;
        inner.messages = inner_handler;
        // Runs the whole inner parse while the outer one is in the middle of its second line. The
        // note goes into the outer trace, which fixes the point: after `nest` is delivered and
        // before "bad outer" is reported.
        outer.on_item = [&](const ParseEvent &e) {
            if (e.name == "nest")
                outer.Note("nested: " +
                           std::string(params_result_name(inner.Run())));
            return 1;
        };
        EXPECT_EQ(outer.Run(), PARAMS_PARSED);
        // The offsets show that the outer parse kept its place across the nested one. The lines
        // take 8, 9, 10 and 10 bytes, so `after` starts at 27 and the file ends at 37.
        EXPECT_EQ(outer.Trace(),
                  Lines({"S \"outer\" outer.conf 1:1 @0+7 x1",
                         "P \"nest\" \"1\" outer.conf 2:1 @8+8 x1 v2:8@15",
                         "nested: parsed",
                         MessageLine(1, "outer.conf", 3, 1,
                                     BadParameter("bad outer")),
                         "P \"after\" \"1\" outer.conf 4:1 @27+9 x1 v4:9@35",
                         FileEv("outer.conf", 0, PARAMS_PARSED, 37),
                         ResultLine(PARAMS_PARSED)}));
        std::vector<std::string> inner_trace = {
            "S \"inner\" inner.conf 1:1 @0+7 x1",
            MessageLine(1, "inner.conf", 2, 1, BadParameter("bad inner")),
            "P \"k\" \"v\" inner.conf 3:1 @18+5 x1 v3:5@22",
            FileEv("inner.conf", 0, PARAMS_PARSED, 24),
            ResultLine(PARAMS_PARSED)};
        // Entry 1 is the "bad inner" message. Without a handler it leaves the inner trace and is
        // expected in the sink instead.
        if (!inner_handler)
            inner_trace.erase(inner_trace.begin() + 1);
        EXPECT_EQ(inner.Trace(), Lines(inner_trace));
        // Without a handler of its own, the inner call's messages go to the
        // process-wide sink at the process-wide level (1, not the 3 that
        // its `level` would say without own_level).
        EXPECT_EQ(sink.Trace(),
                  inner_handler ? ""
                                : params_test::L(1, BadParameter("bad inner")));
    }
}

// A pm_process started from a params_parse handler is a plain parse: its
// messages go to the process-wide sink at the process-wide level, none to
// the call's handler, whose own messages go on reaching it afterwards.
TEST(Nesting, PmProcessInsideAParseHandler) {
    const std::string outer_text = "nest = 1\nbad outer\n";
    // The pairs are set crosswise so that using the wrong level shows in both traces. With 1 and
    // 3, only the outer call says "processing"; with 3 and 0, only the plain parse does, and the
    // outer call's "bad outer" is held back as well.
    const struct { int process_level, own_level; } levels[] = {{1, 3}, {3, 0}};
    for (const auto &l : levels) {
        SCOPED_TRACE("process-wide level " + std::to_string(l.process_level) +
                     ", own level " + std::to_string(l.own_level));
        params_test::MemoryFiles files;
        files.Add("plain.conf", "[p]\nbad plain\nq = 1\n");
        params_test::Recorder plain(l.process_level);
        ParseRecorder outer;
        outer.options.text = outer_text.data();
        outer.options.length = outer_text.size();
        outer.options.name = "outer.conf";
        outer.options.own_level = 1;
        outer.options.level = l.own_level;
        outer.on_item = [&](const ParseEvent &e) {
            if (e.name == "nest")
                outer.Note("nested: " +
                           std::to_string(plain.Parse("plain.conf")));
            return 1;
        };
        EXPECT_EQ(outer.Run(), PARAMS_PARSED);
        // Written for the most talkative level and then cut down, by position, to what the call's
        // own level lets through.
        std::vector<std::string> outer_trace = {
            MessageLine(3, "outer.conf", 0, 0,
                        params_test::ProcessingText("outer.conf")),
            P("nest", "1"),
            "nested: 1",
            MessageLine(1, "outer.conf", 2, 1, BadParameter("bad outer")),
            FileEv("outer.conf", 0, PARAMS_PARSED, 19),
            ResultLine(PARAMS_PARSED)};
        if (l.own_level < 3)
            outer_trace.erase(outer_trace.begin());
        // The index counts on the erase above having run, which it has, since a level below 1 is
        // also below 3. With "processing" gone the entries are nest, the note and then "bad outer"
        // at 2.
        if (l.own_level < 1)
            outer_trace.erase(outer_trace.begin() + 2);
        EXPECT_EQ(outer.Trace(), Lines(outer_trace));
        EXPECT_EQ(plain.Trace(),
                  (l.process_level >= 3 ? params_test::Processing("plain.conf")
                                        : "") +
                      params_test::S("p") +
                      params_test::L(1, BadParameter("bad plain")) +
                      params_test::P("q", "1") + "R 1\n");
    }
}

// A params_parse started from a pm_process callback: its events and
// messages reach its own handlers with its own pointer and level, none the
// process-wide sink; the plain parse reads on afterwards on the shared
// buffer.
TEST(Nesting, ParseInsideAPmProcessCallback) {
    params_test::MemoryFiles files;
    // This value comes after the nested parse, whose own value of 2100 bytes is longer still. The
    // plain parse thus has to continue, and deliver a line of 1500 bytes whole, on a buffer the
    // inner call has used in between.
    const std::string long_value(1500, 'w'); // grows the shared buffer
    files.Add("plain.conf",
              "[p]\nnest = 1\nbad plain\nafter = " + long_value + "\n");
    const std::string inner_text =
        "[inner]\nbad inner\nk = " + std::string(2100, 'k') + "\n";
    params_test::Recorder plain(1);
    ParseRecorder inner;
    inner.options.text = inner_text.data();
    inner.options.length = inner_text.size();
    inner.options.name = "inner.conf";
    inner.options.locations = 1;
    inner.options.own_level = 1;
    inner.options.level = 3;
    // The inner call starts from within pm_process's callback for `nest`. Returning 1 lets the
    // plain parse carry on with "bad plain".
    plain.on_parameter = [&](const std::string &name, const std::string &) {
        if (name == "nest")
            plain.Note("nested: " +
                       std::string(params_result_name(inner.Run())));
        return 1;
    };
    EXPECT_EQ(plain.Parse("plain.conf"), 1);
    // Contains no "processing" message although the inner call asks for level 3: that level holds
    // for the inner call alone and must not leak into the process-wide one.
    EXPECT_EQ(plain.Trace(), params_test::S("p") + params_test::P("nest", "1") +
                                 "nested: parsed\n" +
                                 params_test::L(1, BadParameter("bad plain")) +
                                 params_test::P("after", long_value) + "R 1\n");
    EXPECT_EQ(
        inner.Trace(),
        Lines({MessageLine(3, "inner.conf", 0, 0,
                           params_test::ProcessingText("inner.conf")),
               "S \"inner\" inner.conf 1:1 @0+7 x1",
               MessageLine(1, "inner.conf", 2, 1, BadParameter("bad inner")),
               "P \"k\" " + params_test::Escape(std::string(2100, 'k')) +
                   " inner.conf 3:1 @18+2104 x1 v3:5@22",
               FileEv("inner.conf", 0, PARAMS_PARSED, inner_text.size()),
               ResultLine(PARAMS_PARSED)}));
}

// The handlers get exactly the pointer given, null included, and a call
// without one of them simply does not call it.
void *expected_user = nullptr;
// The handlers in the next test are lambdas without captures, as they have to convert to plain
// function pointers. What they compare with and where they record is therefore kept in these two
// globals.
std::vector<std::string> *handler_calls = nullptr;

// Records which handler ran, and marks the entry when the pointer isn't the expected one, so a
// wrong pointer makes the comparison of the call lists fail. `handler_calls` has to be set before
// any parse that gets here.
void Called(void *user, const char *what) {
    handler_calls->push_back(std::string(what) + (user == expected_user
                                                      ? ""
                                                      : " (another pointer)"));
}

TEST(Nesting, EveryHandlerGetsThePointerGiven) {
    std::vector<std::string> calls;
    handler_calls = &calls;
    const std::string text = "[s]\nx = 1\nbad\n";
    int a = 0, b = 0;
    // Two different addresses show that the pointer of an earlier call isn't kept, and null shows
    // that it is passed on as it is rather than replaced or taken as a reason not to call.
    for (void *user : {static_cast<void *>(&a), static_cast<void *>(&b),
                       static_cast<void *>(nullptr)}) {
        calls.clear();
        expected_user = user;
        params_options o{};
        o.user = user;
        o.text = text.data();
        o.length = text.size();
        o.own_level = 1;
        o.level = 1;
        o.on_section = [](void *u, char *, const params_location *) {
            Called(u, "section");
            return 1;
        };
        o.on_parameter = [](void *u, char *, char *, const params_location *) {
            Called(u, "parameter");
            return 1;
        };
        o.on_message = [](void *u, const params_message *) {
            Called(u, "message");
        };
        o.on_file = [](void *u, const params_file_event *) {
            Called(u, "file");
        };
        EXPECT_EQ(params_parse(&o, nullptr), PARAMS_PARSED);
        // The text has one cause for each handler: a section, a parameter, a line without "=" and
        // the end of the file. The list also fixes their order.
        EXPECT_EQ(calls, (std::vector<std::string>{"section", "parameter",
                                                   "message", "file"}));
        // Without the item and file handlers, only the message one is
        // called.
        calls.clear();
        // The parse still has to read to the end and succeed with these handlers null, with items
        // going nowhere.
        o.on_section = nullptr;
        o.on_parameter = nullptr;
        o.on_file = nullptr;
        EXPECT_EQ(params_parse(&o, nullptr), PARAMS_PARSED);
        EXPECT_EQ(calls, std::vector<std::string>{"message"});
    }
    // The vector is a local of this test, so the global must not go on pointing to it after the
    // test returns.
    handler_calls = nullptr;
}

} // namespace

// Files are told apart by their numbers: a file included twice is two
// readings with two numbers though its name is the same, an include that
// cannot be opened has a number of its own, and items, messages and file
// events agree on them.
TEST(FileIds, ItemsMessagesAndFileEventsAgreeOnEachReading) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // "oops" has no "=" and yields a message without ending the file, so each reading of
    // twice.conf gives one item and one message to compare the numbers by.
    dir.Write("twice.conf", "t = 1\noops\n");
    const std::string top = dir.Write(
        "top.conf", "[a]\ninclude = twice.conf\ninclude = missing.conf\n"
                    "include = twice.conf\nz = 9\n");
    // Filled through the user pointer, since the handlers can't capture. Names are copied into
    // strings as each handler runs.
    struct Seen {
        std::vector<std::pair<std::string, size_t>> items; // name, file id
        std::vector<std::pair<params_message_code, size_t>> messages;
        std::vector<std::vector<size_t>> files; // id, parent, depth
    } seen;
    params_options o{};
    o.user = &seen;
    o.path = top.c_str();
    // The handlers read `at->file_id` without a null check, so they count on locations being asked
    // for here.
    o.locations = 1;
    o.own_level = 1;
    o.level = 1;
    o.on_section = [](void *u, char *name, const params_location *at) {
        static_cast<Seen *>(u)->items.emplace_back(name, at->file_id);
        return 1;
    };
    o.on_parameter = [](void *u, char *name, char *,
                        const params_location *at) {
        static_cast<Seen *>(u)->items.emplace_back(name, at->file_id);
        return 1;
    };
    o.on_message = [](void *u, const params_message *m) {
        static_cast<Seen *>(u)->messages.emplace_back(m->code, m->file_id);
    };
    o.on_file = [](void *u, const params_file_event *e) {
        static_cast<Seen *>(u)->files.push_back(
            {e->file_id, e->parent_id, static_cast<size_t>(e->depth)});
    };
    // The missing include decides the result, although the file reads on and delivers the second
    // reading of twice.conf and `z`.
    EXPECT_EQ(params_parse(&o, nullptr), PARAMS_CANNOT_OPEN);
    using Item = std::pair<std::string, size_t>;
    // Numbers are given in the order files are come to: top.conf 0, the first twice.conf 1,
    // missing.conf 2, the second twice.conf 3. No item carries 2, since nothing was read from that
    // file.
    EXPECT_EQ(seen.items, (std::vector<Item>{{"a", 0},
                                             {"include", 0},
                                             {"t", 1},
                                             {"include", 0},
                                             {"include", 0},
                                             {"t", 3},
                                             {"z", 0}}));
    using Message = std::pair<params_message_code, size_t>;
    // The message about missing.conf carries 0, the file whose line named it, and not the 2 that
    // its own file event has.
    EXPECT_EQ(seen.messages,
              (std::vector<Message>{{PARAMS_MSG_LINE_WITHOUT_EQUALS, 1},
                                    {PARAMS_MSG_CANNOT_OPEN, 0},
                                    {PARAMS_MSG_LINE_WITHOUT_EQUALS, 3}}));
    // In the order each reading ended: id, parent, depth.
    EXPECT_EQ(seen.files, (std::vector<std::vector<size_t>>{
                              {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {0, 0, 0}}));
}
