// SPDX-License-Identifier: MIT
// params::parse, the C++ form of params_parse: which handler forms get
// locations, text and file sources, options, messages, results, nesting and
// exceptions from every kind of handler.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "params/params.hpp"
#include "support/escape.h"
#include "support/fake_host.h"
#include "support/messages.h"

namespace {

using params_test::Escape;

// Puts a location into one string, file:line:column+length, so that a single comparison checks all
// four fields. A three-byte section header at the start of mem.conf gives "mem.conf:1:1+3".
std::string At(const params::location &at) {
    return std::string(at.file) + ":" + std::to_string(at.line) + ":" +
           std::to_string(at.column) + "+" + std::to_string(at.length);
}

// googletest builds a new fixture for each test, so files and events start empty there. Within one
// test events keeps growing from parse to parse, which is why tests that parse more than once and
// compare separately clear it in between.
class CppParse : public ::testing::Test {
  protected:
    params_test::MemoryFiles files;
    std::vector<std::string> events;

    // Handlers of the item form, noting each item with its location.
    params::outcome ParseItems(const params::source &in,
                               const params::options &opts = {}) {
        return params::parse(
            in,
            [this](const params::section &s) {
                events.push_back("S " + Escape(s.name) + " " + At(s.where));
            },
            [this](const params::parameter &p) {
                // The value's own line and column are added after the parameter's location,
                // because the value starts further along than the name does.
                events.push_back("P " + Escape(p.name) + " " + Escape(p.value) +
                                 " " + At(p.where) + " value " +
                                 std::to_string(p.where.value_line) + ":" +
                                 std::to_string(p.where.value_column));
                return true;
            },
            opts);
    }
};

TEST_F(CppParse, ItemHandlersGetLocationsFromAText) {
    // The section's length of 3 leaves out the carriage return. The parameter starts at column 3,
    // after two blanks, and its length of 10 runs from the x to the 2, counting the backslash and
    // the newline between them. In the value those two bytes vanish but the blanks on either side
    // stay, which gives "1  2" with two spaces.
    const auto r =
        ParseItems(params::text("[a]\r\n  x = 1 \\\n 2\n", "mem.conf"));
    EXPECT_TRUE(r);
    EXPECT_EQ(r.result, params::result::parsed);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "S \"a\" mem.conf:1:1+3",
                          "P \"x\" \"1  2\" mem.conf:2:3+10 value 2:7",
                      }));
}

TEST_F(CppParse, PlainHandlersGetNoLocationsUnlessAsked) {
    for (const bool asked : {false, true}) {
        // The options are built anew on each pass, so the two passes differ in nothing but the
        // locations flag.
        params::options opts;
        opts.locations = asked;
        std::vector<std::string> seen;
        // A plain-form handler never sees the location; the item-form one
        // beside it does, and turns locations on whatever was asked.
        params::parse(
            params::text("[s]\nk = v\n"),
            [&](std::string_view name) { seen.push_back(std::string(name)); },
            [&](const params::parameter &p) { seen.push_back(At(p.where)); },
            opts);
        EXPECT_EQ(seen, (std::vector<std::string>{"s", "<text>:2:1+5"}))
            << "locations asked: " << asked;
    }
}

TEST_F(CppParse, CStringAndFunctionHandlersWork) {
    // Static member functions of a local struct cannot capture, so they can reach this vector only
    // because it is static. It then outlives the test body and has to be cleared in case the test
    // is repeated in the same process.
    static std::vector<std::string> seen;
    seen.clear();
    struct Handlers {
        // One handler returns bool and the other nothing. Both forms are accepted, and a handler
        // without a result lets the parse go on.
        static bool Section(const char *name) {
            seen.push_back(name);
            return true;
        }
        static void Parameter(const char *name, const char *value) {
            seen.push_back(std::string(name) + "=" + value);
        }
    };
    EXPECT_TRUE(params::parse(params::text("[a]\nb = c\n"), Handlers::Section,
                              Handlers::Parameter));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b=c"}));
}

TEST_F(CppParse, ATextIsReadInPlaceUpToItsLength) {
    // The view stops short of "tail = x": no byte past it is read.
    const std::string bytes = "a = 1\nb = 2tail = x\n";
    // The 11 bytes are "a = 1" with its newline (6) and "b = 2" (5). The view therefore ends with
    // neither a newline nor a NUL, and the last line must still arrive as a parameter. Reading on
    // would turn its value into "2tail = x".
    const std::string_view view(bytes.data(), 11);
    EXPECT_TRUE(ParseItems(params::text(view)));
    EXPECT_EQ(events, (std::vector<std::string>{
                          "P \"a\" \"1\" <text>:1:1+5 value 1:5",
                          "P \"b\" \"2\" <text>:2:1+5 value 2:5",
                      }));
    events.clear();
    // A default string_view has a null data pointer and length zero. It parses successfully as an
    // empty text and yields no items.
    EXPECT_TRUE(ParseItems(params::text(std::string_view())));
    EXPECT_TRUE(events.empty());
}

TEST_F(CppParse, Results) {
    files.Add("dir.conf", "");
    struct Case {
        std::string text;
        params::result result;
        std::size_t line;
    };
    const std::vector<Case> cases = {
        {"[a]\nx = 1\n", params::result::parsed, 0},
        {"[a]\nx = 1\n= v\ny = 2\n", params::result::malformed, 3},
        {"[a]\n[]\n", params::result::malformed, 2},
    };
    for (const Case &c : cases) {
        const auto r = params::parse(
            params::text(c.text), [](const char *) {},
            [](const char *, const char *) {});
        EXPECT_EQ(r.result, c.result) << Escape(c.text);
        EXPECT_EQ(r.line, c.line) << Escape(c.text);
        // The outcome converts to true for parsed alone, so callers can test it directly as the
        // other tests do.
        EXPECT_EQ(static_cast<bool>(r), c.result == params::result::parsed);
    }

    const auto missing = params::parse(
        params::file("no/such.conf"), [](const char *) {},
        [](const char *, const char *) {});
    EXPECT_EQ(missing.result, params::result::cannot_open);
    // The error field carries the errno value of the failed open, next to the result that names
    // the kind of failure.
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_STREQ(params::result_name(missing.result), "cannot open");

    const auto stopped = params::parse(
        params::text("a = 1\nb = 2\n"), [](const char *) {},
        [&](std::string_view name, std::string_view) { return name != "a"; });
    EXPECT_EQ(stopped.result, params::result::stopped);
    EXPECT_EQ(stopped.line, 1u);
}

TEST_F(CppParse, MessagesReachTheHandlerAtTheCallsOwnLevel) {
    for (const int level : {0, 1}) {
        params::options opts;
        // With own_level set, the level in these options decides which messages this call reports.
        opts.own_level = true;
        opts.level = level;
        std::vector<std::string> seen;
        opts.on_message = [&](const params::message &m) {
            seen.push_back(std::to_string(m.level) + " " + std::string(m.file) +
                           ":" + std::to_string(m.line) + ":" +
                           std::to_string(m.column) + " " + Escape(m.body));
        };
        // The line "oops" has no equals sign and is skipped with a level 1 message at column 3,
        // after its two blanks. The line "= 2" has an empty name and ends the parse, which gives
        // two level 0 messages at the same place. At level 0 the first message is therefore
        // missing, while at level 1 it comes before the others.
        ParseItems(params::text("x = 1\n  oops\n= 2\n", "m.conf"), opts);
        std::vector<std::string> expected;
        if (level >= 1)
            expected.push_back("1 m.conf:2:3 \"Ignoring badly formed line in "
                               "configuration file: oops\\x0a\"");
        expected.push_back(
            "0 m.conf:3:1 \"Invalid parameter name in config. file.\\x0a\"");
        expected.push_back("0 m.conf:3:1 \"Failed.  Error returned from "
                           "params:parse().\\x0a\"");
        EXPECT_EQ(seen, expected) << "level " << level;
    }
}

TEST_F(CppParse, FollowsIncludesWhenAsked) {
    files.Add("conf/main.conf", "[m]\ninclude = part.conf\nafter = 1\n");
    files.Add("conf/part.conf", "p = 2\n");
    for (const bool follow : {false, true}) {
        events.clear();
        params::options opts;
        // The include line reaches the handler as an ordinary parameter whether or not it is
        // followed. When it is, the items of the included file come straight after it and carry
        // that file's name and line numbers. The name part.conf is looked up beside the including
        // file, as conf/part.conf.
        opts.follow_includes = follow;
        EXPECT_TRUE(ParseItems(params::file("conf/main.conf"), opts));
        std::vector<std::string> expected = {
            "S \"m\" conf/main.conf:1:1+3",
            "P \"include\" \"part.conf\" conf/main.conf:2:1+19 value 2:11"};
        if (follow)
            expected.push_back("P \"p\" \"2\" conf/part.conf:1:1+5 value 1:5");
        expected.push_back("P \"after\" \"1\" conf/main.conf:3:1+9 value 3:9");
        EXPECT_EQ(events, expected) << "follow: " << follow;
    }
}

TEST_F(CppParse, NestedParsesKeepTheirOwnHandlers) {
    files.Add("inner.conf", "[inner]\ni = 1\n");
    const auto r = params::parse(
        params::text("[outer]\nread = inner.conf\no = 2\n"),
        [&](std::string_view name) {
            events.push_back("outer S " + std::string(name));
        },
        [&](std::string_view name, std::string_view value) {
            // Noted before any nested parse starts, so this event comes ahead of the inner ones.
            // After the nested parses neither name nor value is used again.
            events.push_back("outer P " + std::string(name));
            if (name != "read")
                return true;
            const std::string path(value); // the nested parse reuses the buffer
            const auto inner = params::parse(
                params::file(path),
                [&](const params::section &s) {
                    events.push_back("inner S " + std::string(s.name) + " " +
                                     At(s.where));
                },
                [&](std::string_view n, std::string_view) {
                    events.push_back("inner P " + std::string(n));
                });
            // The same file is parsed a second time through params::process, to show that both
            // entry points can be nested inside params::parse.
            const bool plain = params::process(
                path, [&](std::string_view) { events.push_back("plain S"); },
                [&](std::string_view, std::string_view) {
                    events.push_back("plain P");
                });
            // Returning false here would stop the outer parse, so a true outer result also shows
            // that both nested parses succeeded. Both have already run by this point, whatever the
            // first one returned.
            return static_cast<bool>(inner) && plain;
        });
    EXPECT_TRUE(r);
    // "outer P o" in last place shows that the outer handlers are back in effect once both nested
    // parses have ended.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "outer S outer", "outer P read",
                          "inner S inner inner.conf:1:1+7", "inner P i",
                          "plain S", "plain P", "outer P o"}));
}

TEST_F(CppParse, ExceptionsFromEveryHandlerAreRethrownAfterTheParse) {
    const std::string text = "[s]\nbad\nx = 1\ny = 2\n";
    int parameters = 0;
    // This handler is shared by the first and the last parse below. The count must stay 0
    // throughout, since in each of them the exception comes before x = 1 is delivered.
    const auto parameter = [&](std::string_view, std::string_view) {
        ++parameters;
    };
    EXPECT_THROW(params::parse(
                     params::text(text),
                     [](std::string_view) { throw std::runtime_error("s"); },
                     parameter),
                 std::runtime_error);
    EXPECT_EQ(parameters, 0);

    // An int is thrown to show that the exception keeps its type and need not derive from
    // std::exception.
    EXPECT_THROW(params::parse(
                     params::text(text), [](std::string_view) {},
                     [](const params::parameter &) -> bool { throw 7; }),
                 int);

    // A message handler cannot stop the parse itself: the next item does.
    params::options opts;
    opts.own_level = true;
    opts.level = 1;
    opts.on_message = [](const params::message &) {
        throw std::logic_error("m");
    };
    EXPECT_THROW(
        params::parse(
            params::text(text), [](std::string_view) {}, parameter, opts),
        std::logic_error);
    EXPECT_EQ(parameters, 0);
}

} // namespace
