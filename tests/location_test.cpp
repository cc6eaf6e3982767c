// SPDX-License-Identifier: MIT
// Where params_parse() says each item and each message stands: a table of
// inputs, each parsed from a block of exactly its size, with every event's
// location written out. Every row is also held to what must hold for any
// input (support/location_check.h), and each item's own span, parsed
// alone, must give that item again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "support/fake_host.h"
#include "support/location_check.h"
#include "support/messages.h"
#include "support/parse_recorder.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using params_test::BadParameter;
using params_test::BadSection;
using params_test::CountingAllocator;
using params_test::kBufferFailure;
using params_test::kEmptySection;
using params_test::kFailedText;
using params_test::kInvalidName;
using params_test::kParameter;
using params_test::kSection;
using params_test::ParameterEof;
using params_test::ParseEvent;
using params_test::ParseRecorder;
using params_test::ReallocFailure;
using params_test::SectionEof;

const std::string kFile = "case.conf";

// An item's span: line and column of its first byte, its offset and
// length, and the lines it spans.
struct Span {
    size_t line, column, offset, length, lines;
};
// Where a parameter's value starts.
struct At {
    size_t line, column, offset;
};

params_location Location(Span s, At v = {0, 0, 0}) {
    return params_location{nullptr, s.line, s.column, s.offset, s.length,
                           s.lines, v.line, v.column, v.offset, 0};
}

std::string Sec(const std::string &name, Span s,
                const std::string &file = kFile) {
    ParseEvent e;
    e.name = name;
    e.located = true;
    e.file = file;
    e.where = Location(s);
    return params_test::EventLine(e);
}

std::string Par(const std::string &name, const std::string &value, Span s, At v,
                const std::string &file = kFile) {
    ParseEvent e;
    e.kind = ParseEvent::kParameter;
    e.name = name;
    e.value = value;
    e.located = true;
    e.file = file;
    e.where = Location(s, v);
    return params_test::EventLine(e);
}

// A message with its whole text.
std::string Msg(int level, size_t line, size_t column, const std::string &text,
                const std::string &file = kFile) {
    return params_test::MessageLine(level, file, line, column, text);
}

// A file event of a file read to its end (or that could not be opened).
std::string File(const std::string &name, int depth, params_result result,
                 int error, size_t length) {
    const size_t line = result == PARAMS_CANNOT_OPEN ? 0 : 1;
    return params_test::FileLine(name, depth, result, error,
                                 params_stop{0, length, line, length});
}

std::string Res(params_result r, int error = 0, size_t line = 0) {
    return params_test::ResultLine(r, error, line);
}

std::string Lines(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

struct Row {
    const char *name;
    std::string input;
    std::vector<std::string> trace; // the R line last
    int level = 1;                  // the call's own message level
    std::function<void(CountingAllocator &)> arm = nullptr;
    int codepage = 0;
};

// Parses a row's input from a heap block of exactly its size (so that
// AddressSanitizer sees any read past it) and checks its trace, the
// invariants, each item's span alone, and that no block is left.
void RunRow(const Row &row) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(params_set_codepage(row.codepage));
    std::unique_ptr<char[]> block(new char[row.input.size()]);
    if (!row.input.empty())
        std::memcpy(block.get(), row.input.data(), row.input.size());
    std::vector<ParseEvent> events;
    {
        CountingAllocator alloc;
        if (row.arm)
            row.arm(alloc);
        ParseRecorder rec;
        rec.options.text = block.get();
        rec.options.length = row.input.size();
        rec.options.name = kFile.c_str();
        rec.options.locations = 1;
        rec.options.own_level = 1;
        rec.options.level = row.level;
        rec.files = false;
        rec.Run();
        EXPECT_EQ(rec.Trace(), Lines(row.trace));
        EXPECT_EQ(alloc.live(), 0);
        events = rec.Events();
    }
    EXPECT_EQ(params_test::CheckLocations({{kFile, row.input}}, kFile, events,
                                          nullptr),
              "");
    for (const ParseEvent &e : events) {
        if (e.kind == ParseEvent::kSection ||
            e.kind == ParseEvent::kParameter) {
            EXPECT_EQ(params_test::CheckReparse(row.input, e), "");
        }
    }
    params_set_codepage(0);
}

// Sections and parameters: where each starts, what its span covers, and
// where a value starts.
TEST(Locations, Items) {
    const std::string long_value(2000, 'v');
    const Row rows[] = {
        {"a header and a parameter",
         "[s]\nx = 1\n",
         {Sec("s", {1, 1, 0, 3, 1}), Par("x", "1", {2, 1, 4, 5, 1}, {2, 5, 8}),
          Res(PARAMS_PARSED)}},
        {"the rest of a header's line is part of it",
         "[s]  # note\nx=1",
         {Sec("s", {1, 1, 0, 11, 1}),
          Par("x", "1", {2, 1, 12, 3, 1}, {2, 3, 14}), Res(PARAMS_PARSED)}},
        {"a header continued over two lines",
         "[a \\\n b]\n",
         {Sec("a b", {1, 1, 0, 8, 2}), Res(PARAMS_PARSED)}},
        {"a header continued right after its [",
         "[\\\n a]",
         {Sec("a", {1, 1, 0, 6, 2}), Res(PARAMS_PARSED)}},
        {"a backslash after a header's ] continues nothing",
         "[s]\n\n  [a] \\\n[b]\n",
         {Sec("s", {1, 1, 0, 3, 1}), Sec("a", {3, 3, 7, 5, 1}),
          Sec("b", {4, 1, 13, 3, 1}), Res(PARAMS_PARSED)}},
        {"a continued name",
         "ab \\\n cd = v\n",
         {Par("ab cd", "v", {1, 1, 0, 12, 2}, {2, 7, 11}), Res(PARAMS_PARSED)}},
        {"a name continued up to its =",
         "k\\\n= v",
         {Par("k", "v", {1, 1, 0, 6, 2}, {2, 3, 5}), Res(PARAMS_PARSED)}},
        {"a continued value",
         "x = a \\\n  b\n",
         {Par("x", "a   b", {1, 1, 0, 11, 2}, {1, 5, 4}), Res(PARAMS_PARSED)}},
        {"a value whose first line is only the backslash starts on the next",
         "x = \\\n  b\n",
         {Par("x", "  b", {1, 1, 0, 9, 2}, {2, 1, 6}), Res(PARAMS_PARSED)}},
        {"two backslash-only lines: the value starts on the third",
         "x = \\\n\\\nb\n",
         {Par("x", "b", {1, 1, 0, 9, 3}, {3, 1, 8}), Res(PARAMS_PARSED)}},
        {"a value continued over three lines",
         "x = a\\\n\\\nb\n",
         {Par("x", "ab", {1, 1, 0, 10, 3}, {1, 5, 4}), Res(PARAMS_PARSED)}},
        {"a continued value that ends up empty stands where its line ends",
         "x = \\\n   \ny=1",
         {Par("x", "", {1, 1, 0, 9, 2}, {2, 4, 9}),
          Par("y", "1", {3, 1, 10, 3, 1}, {3, 3, 12}), Res(PARAMS_PARSED)}},
        {"CR LF line ends: the CR is no part of a span",
         "[s]\r\nx = 1\r\ny = a \\\r\n b\r\n",
         {Sec("s", {1, 1, 0, 3, 1}), Par("x", "1", {2, 1, 5, 5, 1}, {2, 5, 9}),
          Par("y", "a  b", {3, 1, 12, 11, 2}, {3, 5, 16}), Res(PARAMS_PARSED)}},
        {"a header's tail before CR CR LF keeps the first CR",
         "[a]\r\r\n",
         {Sec("a", {1, 1, 0, 4, 1}), Res(PARAMS_PARSED)}},
        {"a CR at the end of the input is no line end",
         "x = 1\r",
         {Par("x", "1", {1, 1, 0, 6, 1}, {1, 5, 4}), Res(PARAMS_PARSED)}},
        {"a byte-order mark counts in offsets, not in line 1's columns",
         "\xEF\xBB\xBF[s]\nx = 1\n",
         {Sec("s", {1, 1, 3, 3, 1}), Par("x", "1", {2, 1, 7, 5, 1}, {2, 5, 11}),
          Res(PARAMS_PARSED)}},
        {"a byte-order mark before a parameter",
         "\xEF\xBB\xBFk = v",
         {Par("k", "v", {1, 1, 3, 5, 1}, {1, 5, 7}), Res(PARAMS_PARSED)}},
        {"a tab is one column",
         "\t[s]\n\tk\t=\tv\n",
         {Sec("s", {1, 2, 1, 3, 1}), Par("k", "v", {2, 2, 6, 5, 1}, {2, 6, 10}),
          Res(PARAMS_PARSED)}},
        {"a NUL byte ends a value; the next item starts after it",
         "x = a\0y = b\n"s,
         {Par("x", "a", {1, 1, 0, 5, 1}, {1, 5, 4}),
          Par("y", "b", {1, 7, 6, 5, 1}, {1, 11, 10}), Res(PARAMS_PARSED)}},
        {"a NUL byte ends a header's tail",
         "[s] t\0k = v\n"s,
         {Sec("s", {1, 1, 0, 5, 1}),
          Par("k", "v", {1, 7, 6, 5, 1}, {1, 11, 10}), Res(PARAMS_PARSED)}},
        {"a NUL byte where a line starts ends the parse",
         "x = 1\n\0y = 2\n"s,
         {Par("x", "1", {1, 1, 0, 5, 1}, {1, 5, 4}), Res(PARAMS_PARSED)}},
        {"a final header without a newline",
         "x=1\n[s]",
         {Par("x", "1", {1, 1, 0, 3, 1}, {1, 3, 2}), Sec("s", {2, 1, 4, 3, 1}),
          Res(PARAMS_PARSED)}},
        {"a final value that ends in a backslash keeps it",
         "x = a \\",
         {Par("x", "a \\", {1, 1, 0, 7, 1}, {1, 5, 4}), Res(PARAMS_PARSED)}},
        {"an empty value at the end of the input",
         "x =",
         {Par("x", "", {1, 1, 0, 3, 1}, {1, 4, 3}), Res(PARAMS_PARSED)}},
        {"an empty value starts where its line ends",
         "x =   \ny = \r\n",
         {Par("x", "", {1, 1, 0, 6, 1}, {1, 7, 6}),
          Par("y", "", {2, 1, 7, 4, 1}, {2, 5, 11}), Res(PARAMS_PARSED)}},
        {"a value longer than the line buffer",
         "[s]\nx = " + long_value + "\nend = 1\n",
         {Sec("s", {1, 1, 0, 3, 1}),
          Par("x", long_value, {2, 1, 4, 2004, 1}, {2, 5, 8}),
          Par("end", "1", {3, 1, 2009, 7, 1}, {3, 7, 2015}),
          Res(PARAMS_PARSED)}},
        {"the empty input", "", {Res(PARAMS_PARSED)}},
        {"code page 932: a backslash that ends a character continues nothing",
         "x = \x81\\\ny = 2\n",
         {Par("x", "\x81\\", {1, 1, 0, 6, 1}, {1, 5, 4}),
          Par("y", "2", {2, 1, 7, 5, 1}, {2, 5, 11}), Res(PARAMS_PARSED)},
         1,
         nullptr,
         932},
    };
    for (const Row &row : rows)
        RunRow(row);
}

// A value starts at its first kept byte: a CR before it is dropped, and
// is no part of it (the location once stood on the CR).
TEST(Locations, ValueAfterDroppedCarriageReturn) {
    const Row rows[] = {
        {"a CR before the value's first byte",
         "x = \r1\n",
         {Par("x", "1", {1, 1, 0, 6, 1}, {1, 6, 5}), Res(PARAMS_PARSED)}},
        {"CR CR LF after the =: the value is empty where the line ends",
         "x = \r\r\n",
         {Par("x", "", {1, 1, 0, 5, 1}, {1, 6, 5}), Res(PARAMS_PARSED)}},
    };
    for (const Row &row : rows)
        RunRow(row);
}

// Every message a scan raises, at the start of the item it is about; the
// summary where the scan stopped; the progress message for the file as a
// whole.
TEST(Locations, Messages) {
    const Row rows[] = {
        {"an empty section name",
         "x = 1\n[]\n",
         {Par("x", "1", {1, 1, 0, 5, 1}, {1, 5, 4}),
          Msg(0, 2, 1, kEmptySection), Msg(0, 2, 1, kFailedText),
          Res(PARAMS_MALFORMED, 0, 2)}},
        {"a header cut by a newline",
         "[a\nb]\n",
         {Msg(0, 1, 1, BadSection("a")), Msg(0, 1, 1, kFailedText),
          Res(PARAMS_MALFORMED, 0, 1)}},
        {"a header after a good one, cut by a newline",
         "[s]\n\t[b\nx\n",
         {Sec("s", {1, 1, 0, 3, 1}), Msg(0, 2, 2, BadSection("b")),
          Msg(0, 2, 2, kFailedText), Res(PARAMS_MALFORMED, 0, 2)}},
        {"a header cut by the end of the input",
         "x=1\n  [abc",
         {Par("x", "1", {1, 1, 0, 3, 1}, {1, 3, 2}),
          Msg(0, 2, 3, SectionEof("abc")), Msg(0, 2, 3, kFailedText),
          Res(PARAMS_MALFORMED, 0, 2)}},
        {"a header cut by a NUL byte",
         "[ab\0c]\n"s,
         {Msg(0, 1, 1, SectionEof("ab")), Msg(0, 1, 1, kFailedText),
          Res(PARAMS_MALFORMED, 0, 1)}},
        {"an invalid parameter name: at the =",
         "[s]\n  = v\n",
         {Sec("s", {1, 1, 0, 3, 1}), Msg(0, 2, 3, kInvalidName),
          Msg(0, 2, 3, kFailedText), Res(PARAMS_MALFORMED, 0, 2)}},
        {"a line without =, skipped",
         "[s]\n  bad line\nx = 1\n",
         {Sec("s", {1, 1, 0, 3, 1}), Msg(1, 2, 3, BadParameter("bad line")),
          Par("x", "1", {3, 1, 15, 5, 1}, {3, 5, 19}), Res(PARAMS_PARSED)}},
        {"a line without = continued over three lines: at its start",
         "a \\\nb\\\n  c\nx=1\n",
         {Msg(1, 1, 1, BadParameter("a b c")),
          Par("x", "1", {4, 1, 11, 3, 1}, {4, 3, 13}), Res(PARAMS_PARSED)}},
        {"the end of the input in a name",
         "[s]\nname",
         {Sec("s", {1, 1, 0, 3, 1}), Msg(1, 2, 1, ParameterEof("name")),
          Res(PARAMS_PARSED)}},
        {"a NUL byte in a name; the parse goes on after it",
         "nm\0x = 1\n"s,
         {Msg(1, 1, 1, ParameterEof("nm")),
          Par("x", "1", {1, 4, 3, 5, 1}, {1, 8, 7}), Res(PARAMS_PARSED)}},
        {"a skipped line after a byte-order mark",
         "\xEF\xBB\xBF bad\n",
         {Msg(1, 1, 2, BadParameter("bad")), Res(PARAMS_PARSED)}},
        {"the progress message is about the file as a whole",
         "x = 1\n",
         {Msg(3, 0, 0, params_test::ProcessingText(kFile)),
          Par("x", "1", {1, 1, 0, 5, 1}, {1, 5, 4}), Res(PARAMS_PARSED)},
         3},
        {"level 0 shows only what stops the parse",
         "bad\n[]\n",
         {Msg(0, 2, 1, kEmptySection), Msg(0, 2, 1, kFailedText),
          Res(PARAMS_MALFORMED, 0, 2)},
         0},
        {"level -1 shows nothing",
         "bad\n[]\n",
         {Res(PARAMS_MALFORMED, 0, 2)},
         -1},
    };
    for (const Row &row : rows)
        RunRow(row);
}

// Memory running out: the line buffer's growth in each scanner (at the
// item being read), the line buffer itself (the file as a whole), the
// record of the buffer (no message can say more than the result).
TEST(Locations, MemoryFailures) {
    const std::string v(1100, 'v');
    const auto fail_reallocs = [](CountingAllocator &a) {
        a.FailReallocs(true);
    };
    const Row rows[] = {
        {"a value outgrows the buffer",
         "[s]\nx = " + v + "\n",
         {Sec("s", {1, 1, 0, 3, 1}), Msg(0, 2, 1, ReallocFailure(kParameter)),
          Msg(0, 2, 1, kFailedText), Res(PARAMS_OUT_OF_MEMORY, 0, 2)},
         1,
         fail_reallocs},
        {"a header outgrows the buffer",
         "x = 1\n [" + v + "]\n",
         {Par("x", "1", {1, 1, 0, 5, 1}, {1, 5, 4}),
          Msg(0, 2, 2, ReallocFailure(kSection)), Msg(0, 2, 2, kFailedText),
          Res(PARAMS_OUT_OF_MEMORY, 0, 2)},
         1,
         fail_reallocs},
        {"a name outgrows the buffer",
         v + " = 1\n",
         {Msg(0, 1, 1, ReallocFailure(kParameter)), Msg(0, 1, 1, kFailedText),
          Res(PARAMS_OUT_OF_MEMORY, 0, 1)},
         1,
         fail_reallocs},
        {"the line buffer",
         "x = 1\n",
         {Msg(0, 0, 0, kBufferFailure), Res(PARAMS_OUT_OF_MEMORY)},
         1,
         [](CountingAllocator &a) { a.FailCall(2); }},
        {"the buffer's record",
         "x = 1\n",
         {Res(PARAMS_OUT_OF_MEMORY)},
         1,
         [](CountingAllocator &a) { a.FailCall(1); }},
    };
    for (const Row &row : rows)
        RunRow(row);
}

// A buffer is read in place and never past its length: a NUL byte inside
// it is a byte of the input, and the bytes after `length` (here a whole
// further line) are never seen. A heap block of exactly the length lets
// AddressSanitizer catch a read past it.
TEST(Buffers, ReadUpToTheLengthOnly) {
    const std::string bytes = "[s]\nx = a\0b = c\ny = 2\nz = 3\n"s;
    const size_t length = bytes.find("z = 3");
    const struct {
        size_t length;
        const char *items;
    } cuts[] = {
        {length, "s=;x=a;b=c;y=2;"},
        {length - 1, "s=;x=a;b=c;y=2;"}, // "y = 2" without its newline
        {9, "s=;x=a;"},                  // up to the NUL byte
        {6, "s=;"},                      // "x " and the end: no item
        {0, ""},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE("length " + std::to_string(cut.length));
        std::unique_ptr<char[]> block(new char[cut.length]);
        std::memcpy(block.get(), bytes.data(), cut.length);
        ParseRecorder rec;
        rec.options.text = block.get();
        rec.options.length = cut.length;
        rec.options.locations = 1;
        rec.files = false;
        EXPECT_EQ(rec.Run(), PARAMS_PARSED);
        EXPECT_EQ(params_test::CheckLocations(
                      {{"<text>", bytes.substr(0, cut.length)}}, "<text>",
                      rec.Events(), nullptr),
                  "");
        std::string items;
        for (const ParseEvent &e : rec.Events())
            if (e.kind != ParseEvent::kMessage)
                items += e.name + "=" + e.value + ";";
        EXPECT_EQ(items, cut.items) << rec.Trace();
    }
}

// The buffer's bytes stay as they were: the scan gathers names and values
// into a buffer of its own.
TEST(Buffers, LeftUnchanged) {
    const std::string bytes = "[a \\\n b]\nname   x = v \\\r\n w\r\n";
    std::unique_ptr<char[]> block(new char[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    ParseRecorder rec;
    rec.options.text = block.get();
    rec.options.length = bytes.size();
    rec.files = false;
    EXPECT_EQ(rec.Run(), PARAMS_PARSED);
    EXPECT_EQ(rec.Trace(),
              "S \"a b\" -\nP \"name x\" \"v  w\" -\nR parsed 0 line 0\n");
    EXPECT_EQ(std::string(block.get(), bytes.size()), bytes);
}

// Items of an included file carry its name and its own lines; a message
// about an include is on the include's line, one about the included file's
// text on its own line there.
TEST(Locations, IncludedFiles) {
    params_test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string main_bytes = "[top]\n"
                                   "include = sub/inc.conf\n"
                                   "after = 1\n"
                                   "include = missing.conf\n"
                                   "include = main.conf\n";
    const std::string main = dir.Write("main.conf", main_bytes);
    const std::string inc_bytes = "  [inc]\r\n k = v \\\n  w\nbad\n[]\n";
    const std::string inc = dir.Write("sub/inc.conf", inc_bytes);
    const std::string missing = dir / "missing.conf";

    ParseRecorder rec;
    rec.options.path = main.c_str();
    rec.options.locations = 1;
    rec.options.own_level = 1;
    rec.options.level = 1;
    in_client = 0;
    rec.Run();
    EXPECT_EQ(
        rec.Trace(),
        Lines({
            Sec("top", {1, 1, 0, 5, 1}, main),
            Par("include", "sub/inc.conf", {2, 1, 6, 22, 1}, {2, 11, 16}, main),
            Sec("inc", {1, 3, 2, 5, 1}, inc),
            Par("k", "v   w", {2, 2, 10, 11, 2}, {2, 6, 14}, inc),
            Msg(1, 4, 1, BadParameter("bad"), inc),
            Msg(0, 5, 1, kEmptySection, inc),
            // The file event comes once the file has closed, after its
            // summary.
            Msg(0, 5, 1, kFailedText, inc),
            File(inc, 1, PARAMS_MALFORMED, 0, inc_bytes.size()),
            Par("after", "1", {3, 1, 29, 9, 1}, {3, 9, 37}, main),
            Par("include", "missing.conf", {4, 1, 39, 22, 1}, {4, 11, 49},
                main),
            Msg(0, 4, 1, params_test::OpenFailure(missing, ENOENT), main),
            File(missing, 1, PARAMS_CANNOT_OPEN, ENOENT, 0),
            Par("include", "main.conf", {5, 1, 62, 19, 1}, {5, 11, 72}, main),
            Msg(0, 5, 1,
                params_test::IncludeNotFollowed(
                    main, "it is already open (include loop)"),
                main),
            File(main, 0, PARAMS_PARSED, 0, main_bytes.size()),
            // The first include that failed is the result, on its line.
            Res(PARAMS_MALFORMED, 0, 2),
        }));
    // The invariants hold in each file.
    EXPECT_EQ(
        params_test::CheckLocations({{main, main_bytes}, {inc, inc_bytes}},
                                    main, rec.Events(), "include"),
        "");
}

// The invariants can fail: each way a location could be wrong, made on a
// parse that is right, is caught.
TEST(LocationCheck, CatchesEachWrongLocation) {
    const std::string input = "[s]\r\nk = a \\\n b\nv =\n";
    ParseRecorder rec;
    rec.options.text = input.data();
    rec.options.length = input.size();
    rec.options.name = kFile.c_str();
    rec.options.locations = 1;
    rec.files = false;
    rec.Run();
    const std::vector<ParseEvent> good = rec.Events();
    ASSERT_EQ(good.size(), 3u) << rec.Trace();
    ASSERT_EQ(
        params_test::CheckLocations({{kFile, input}}, kFile, good, nullptr),
        "");
    const struct {
        const char *name;
        size_t item;
        std::function<void(ParseEvent &)> change;
    } wrong[] = {
        {"line", 1, [](ParseEvent &e) { e.where.line++; }},
        {"column", 1, [](ParseEvent &e) { e.where.column++; }},
        {"offset", 1, [](ParseEvent &e) { e.where.offset++; }},
        {"length short", 1, [](ParseEvent &e) { e.where.length--; }},
        {"length with the CR", 0, [](ParseEvent &e) { e.where.length++; }},
        {"length past the end", 2, [](ParseEvent &e) { e.where.length += 9; }},
        {"lines", 1, [](ParseEvent &e) { e.where.lines = 1; }},
        {"value offset", 1, [](ParseEvent &e) { e.where.value_offset++; }},
        {"value column", 1, [](ParseEvent &e) { e.where.value_column++; }},
        {"value line", 1, [](ParseEvent &e) { e.where.value_line++; }},
        {"empty value early", 2,
         [](ParseEvent &e) { e.where.value_offset -= 2; }},
        {"overlap", 1, [](ParseEvent &e) { e.where.offset = 2; }},
        {"file", 1, [](ParseEvent &e) { e.file = "other.conf"; }},
        {"no location", 0, [](ParseEvent &e) { e.located = false; }},
    };
    for (const auto &w : wrong) {
        SCOPED_TRACE(w.name);
        std::vector<ParseEvent> events = good;
        w.change(events[w.item]);
        EXPECT_NE(params_test::CheckLocations({{kFile, input}}, kFile, events,
                                              nullptr),
                  "");
    }
    // An item that its span alone does not give again.
    ParseEvent renamed = good[1];
    renamed.value = "a b";
    EXPECT_NE(params_test::CheckReparse(input, renamed), "");
    EXPECT_EQ(params_test::CheckReparse(input, good[1]), "");
}

} // namespace
