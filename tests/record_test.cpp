// SPDX-License-Identifier: MIT
// params::record: every reading of every file with its number, parent and
// the include that opened it; every item with its section and place; every
// message with its code and file; and all of them in the order they came.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "params/record.hpp"
#include "support/temp_dir.h"

namespace {

using params::item_kind;
using params::record_event;
using params_test::TempDir;

// The events as one line each: "I name@file:line [section]", "M
// code@file:line", "F id<-parent result".
std::vector<std::string> Trace(const params::recording &r) {
    std::vector<std::string> out;
    // The events carry the order across kinds. Items, messages and files sit in vectors of their
    // own, and e.index points into the one that e.what names, so an index means nothing without
    // its kind.
    for (const record_event &e : r.events) {
        switch (e.what) {
        case record_event::kind::item: {
            const params::recorded_item &i = r.items[e.index];
            // The number after the @ is the file's number, not its name, so two readings of one
            // file stay apart. An item before any header has an empty section and ends in "[]".
            out.push_back("I " + i.name + "@" + std::to_string(i.where.file) +
                          ":" + std::to_string(i.where.line) + " [" +
                          std::string(r.section_of(i)) + "]");
            break;
        }
        case record_event::kind::message: {
            const params::recorded_message &m = r.messages[e.index];
            out.push_back("M " + std::string(params_message_name(m.code)) +
                          "@" + std::to_string(m.where.file) + ":" +
                          std::to_string(m.where.line));
            break;
        }
        case record_event::kind::file_end: {
            const params::recorded_file &f = r.files[e.index];
            // A file gets its line when it ends, so an included file comes before the one that
            // includes it. The top file has number 0 and is shown as its own parent, "0<-0".
            out.push_back("F " + std::to_string(f.id) + "<-" +
                          std::to_string(f.parent) + " " +
                          params::result_name(f.result));
            break;
        }
        }
    }
    return out;
}

TEST(Record, KeepsFilesItemsMessagesAndTheirOrder) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The included file opens a section and leaves it open, to show what its parent goes on in,
    // and its last line has no equals sign, to get a message from inside an include.
    dir.Write("inc.conf", "i = 1\n[b]\noops\n");
    const std::string top = dir.Write(
        "top.conf", "x = 0\n[a]\ninclude = inc.conf\ninclude = none.conf\n"
                    "y = 2\n");
    params::options o = params::record_options();
    o.follow_includes = true;
    const params::recording r = params::record(params::file(top), o);
    // The missing include decides the overall result, although file 0 itself ends as parsed and
    // reading went on to y.
    EXPECT_EQ(r.outcome.result, params::result::cannot_open);
    EXPECT_EQ(Trace(r), (std::vector<std::string>{
                            "I x@0:1 []",
                            "I a@0:2 [a]",
                            "I include@0:3 [a]",
                            "I i@1:1 [a]",
                            "I b@1:2 [b]",
                            "M line-without-equals@1:3",
                            "F 1<-0 parsed",
                            "I include@0:4 [b]",
                            "M cannot-open@0:4",
                            "F 2<-0 cannot open",
                            "I y@0:5 [b]",
                            "F 0<-0 parsed",
                        }));
    // The include that could not be opened has a record too, so three files are expected where
    // only two were read.
    ASSERT_EQ(r.files.size(), 3u);
    // Files are found by number and not by the order they ended in: file 0 ends last and is still
    // files[0].
    EXPECT_EQ(r.files[0].name, top);
    EXPECT_EQ(r.files[0].include_item, std::string::npos);
    EXPECT_EQ(r.files[1].name, dir / "inc.conf");
    // The index counts items over all files: x 0, a 1, include 2, i 3, b 4, include 5, y 6. The
    // two includes are therefore items 2 and 5, with the included file's items between them.
    EXPECT_EQ(r.files[1].include_item, 2u);
    EXPECT_EQ(r.files[1].depth, 1);
    EXPECT_TRUE(r.files[1].opened());
    EXPECT_EQ(r.files[2].include_item, 5u);
    EXPECT_FALSE(r.files[2].opened());
    EXPECT_EQ(r.files[2].error, ENOENT);
    // Message 0 is the line without an equals sign in inc.conf, so the failed open is message 1.
    // Its subject is the path joined to the directory of top.conf, not the bare name that was
    // written.
    EXPECT_EQ(r.messages[1].subject, dir / "none.conf");
    EXPECT_EQ(r.items[5].kind, item_kind::parameter);
    EXPECT_EQ(r.items[5].value, "none.conf");
}

TEST(Record, AFileThatStopsKeepsWhatCameBeforeAndTheStop) {
    // The third line has a value but no name, which ends the parse. The line after it is well
    // formed and must leave no trace.
    const std::string bytes = "[a]\nk = v\n= bad\nlater = 1\n";
    const params::recording r = params::record(params::text(bytes, "t.conf"));
    EXPECT_FALSE(r.parsed());
    EXPECT_EQ(r.outcome.result, params::result::malformed);
    EXPECT_EQ(r.outcome.line, 3u);
    // The stop gives two messages on the same line, first the cause and then the failed parse, and
    // the file's end is still recorded after them.
    EXPECT_EQ(Trace(r), (std::vector<std::string>{"I a@0:1 [a]", "I k@0:2 [a]",
                                                  "M empty-parameter-name@0:3",
                                                  "M parse-failed@0:3",
                                                  "F 0<-0 malformed"}));
    const params::recorded_item &k = r.items[1];
    // Offsets count bytes from the start of the input. "[a]\n" takes bytes 0 to 3, so k starts at
    // 4, its length of 5 covers "k = v" without the newline, and the value starts at 8.
    EXPECT_EQ(bytes.substr(k.where.offset, k.where.length), "k = v");
    EXPECT_EQ(bytes.substr(k.where.value_offset, 1), "v");
    EXPECT_EQ(r.files[0].name, "t.conf");
}

TEST(Record, TheMessageLevelIsTheOptions) {
    const std::string bytes = "oops\n";
    // With the options left alone, the line without an equals sign is reported. Level 0 below
    // drops it, and level 3 adds a message that comes ahead of it.
    EXPECT_EQ(params::record(params::text(bytes)).messages.size(), 1u);
    params::options quiet = params::record_options();
    quiet.level = 0;
    EXPECT_TRUE(params::record(params::text(bytes), quiet).messages.empty());
    params::options all = params::record_options();
    all.level = 3;
    EXPECT_EQ(params::record(params::text(bytes), all).messages.front().code,
              PARAMS_MSG_PROCESSING_FILE);
}

// The editor tells its own items from included ones by number alone, and
// reads where its file stopped from the file's record.
TEST(Record, AFileIncludedTwiceIsTwoFilesAndEachKeepsItsStop) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The length is given because the literal holds a NUL: 6 bytes, the NUL, then 6 more make 13.
    // Without it the string would end after "i = 1\n" and the file would have no NUL to stop at.
    dir.Write("inc.conf", std::string("i = 1\n\0j = 2\n", 13));
    const std::string top = dir.Write(
        "top.conf", "include = inc.conf\ninclude = inc.conf\nk = 3\n");
    params::options o = params::record_options();
    o.follow_includes = true;
    const params::recording r = params::record(params::file(top), o);
    // A file that stops at a NUL still counts as parsed. The stop shows in the file's record and
    // not in the result.
    ASSERT_TRUE(r.parsed());
    EXPECT_EQ(Trace(r), (std::vector<std::string>{
                            "I include@0:1 []", "I i@1:1 []", "F 1<-0 parsed",
                            "I include@0:2 []", "I i@2:1 []", "F 2<-0 parsed",
                            "I k@0:3 []", "F 0<-0 parsed"}));
    ASSERT_EQ(r.files.size(), 3u);
    // The name cannot tell the two readings apart. Their numbers, 1 and 2, and the include items
    // that opened them, 0 and 2, can.
    EXPECT_EQ(r.files[1].name, r.files[2].name);
    EXPECT_EQ(r.files[2].include_item, 2u);
    for (std::size_t id : {1u, 2u}) {
        EXPECT_EQ(r.files[id].stop.at_nul, 1) << id;
        EXPECT_EQ(r.files[id].stop.line, 2u) << id;
    }
    EXPECT_EQ(r.files[0].stop.at_nul, 0);
}

} // namespace

namespace {

// record_each() hands over the same events, in the same order, with the
// same sections, holding no more than the event's item and the section it
// belongs to.
TEST(RecordEach, HandsOverWhatRecordKeepsOneEventAtATime) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    dir.Write("inc.conf", "i = 1\n[b]\noops\n");
    const std::string top = dir.Write(
        "top.conf", "x = 0\n[a]\ninclude = inc.conf\ninclude = none.conf\n"
                    "y = 2\n[c]\n");
    // The whole recording is what the events handed over one at a time are measured against, both
    // in their trace and in their result.
    const params::recording whole = params::record(params::file(top));
    std::vector<std::string> seen;
    size_t most_items = 0;
    const params::outcome result =
        params::record_each(params::file(top), [&](const params::recording &r,
                                                   const record_event &e) {
            // Trace wants a recording, so one is built around the single event. The items,
            // messages and files are copied with it because e.index points into what r holds
            // during this call, which need not be the index the event has in the whole recording.
            params::recording one;
            one.files = r.files;
            one.items = r.items;
            one.messages = r.messages;
            one.events = {e};
            seen.push_back(Trace(one).front());
            most_items = std::max(most_items, r.items.size());
        });
    EXPECT_EQ(result.result, whole.outcome.result);
    EXPECT_EQ(seen, Trace(whole));
    // Two items are the event's own and the header of its section. The input has more items than
    // that, so a visitor that was handed a growing list would fail here.
    EXPECT_LE(most_items, 2u);
}

// An exception from the visitor stops the parse and comes out of the call.
TEST(RecordEach, AVisitorsExceptionStopsTheParse) {
    size_t items = 0;
    EXPECT_THROW(params::record_each(
                     params::text("a = 1\nb = 2\nc = 3\n"),
                     [&](const params::recording &, const record_event &e) {
                         // The kind is tested first, so messages and file ends do not raise the
                         // count. The throw comes at b, and if the parse went on to c the count
                         // would be 3 and not 2.
                         if (e.what == record_event::kind::item && ++items == 2)
                             throw std::runtime_error("enough");
                     }),
                 std::runtime_error);
    EXPECT_EQ(items, 2u);
}

} // namespace
