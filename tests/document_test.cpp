// SPDX-License-Identifier: MIT
// params::document: a table per typed getter (valid texts, each kind of
// invalid text, overflow, the empty value), lookups (last occurrence,
// all(), folded and case-insensitive names, sections and names listed),
// includes, the errors with their file and line, and every bundled example
// against what the callbacks deliver.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "params/document.hpp"
#include "support/rng.h"
#include "support/temp_dir.h"

namespace {

using params::conversion_error;
using params::document;
using params::load_options;
using params::parse_error;

// A document of one parameter "v" in section "s", whose value is `text`.
document OneValue(const std::string &text) {
    load_options o;
    o.name = "case.conf";
    return document::load_text("[s]\nv = " + text + "\n", o);
}

// What get<T> gave: the value printed, or the conversion error's message.
template <class T> std::string Got(const std::string &text) {
    // Only a conversion error becomes text. A parse error would leave this function and fail the
    // calling test, so a row cannot mistake one for the other.
    try {
        const std::optional<T> v = OneValue(text).get<T>("s", "v");
        if (!v)
            return "absent";
        // The branches are chosen at compile time because std::to_string has no overload for a
        // string and would print a bool as 1 or 0. For the char types it promotes to int, so they
        // print as digits and not as characters.
        if constexpr (std::is_same_v<T, bool>)
            return *v ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::string>)
            return *v;
        else
            return std::to_string(*v);
    } catch (const conversion_error &e) {
        return e.what();
    }
}

std::string NotA(const char *kind, const std::string &text) {
    // The kind carries its own article, as in "an integer" or "a number", because the message has
    // none.
    return "case.conf:2: \"v\" is not " + std::string(kind) + ": \"" + text +
           '"';
}

std::string OutOfRange(const std::string &text) {
    return "case.conf:2: \"v\" is out of range: \"" + text + '"';
}

struct Row {
    std::string text;
    std::string expected; // the value as Got prints it, or the message
};

TEST(Document, Integers) {
    // The rows separate two failures. Text that is not a whole decimal number with at most one
    // sign is "not an integer", while well-formed digits too large for the type are "out of
    // range". Leading zeros stay decimal, so "007" is 7, and 2147483648 is one past the largest
    // 32-bit int.
    const Row rows[] = {
        {"0", "0"},
        {"42", "42"},
        {"-42", "-42"},
        {"+42", "42"},
        {"007", "7"},
        {"-0", "0"},
        {"", NotA("an integer", "")},
        {"ten", NotA("an integer", "ten")},
        {"12abc", NotA("an integer", "12abc")},
        {"1.5", NotA("an integer", "1.5")},
        {"1e3", NotA("an integer", "1e3")},
        {"0x10", NotA("an integer", "0x10")},
        {"1 000", NotA("an integer", "1 000")},
        {"+", NotA("an integer", "+")},
        {"-", NotA("an integer", "-")},
        {"+-1", NotA("an integer", "+-1")},
        {"++1", NotA("an integer", "++1")},
        {"-+1", NotA("an integer", "-+1")},
        {"2147483648", OutOfRange("2147483648")},
        {"-2147483649", OutOfRange("-2147483649")},
        {"99999999999999999999999", OutOfRange("99999999999999999999999")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Got<int>(row.text), row.expected);
    }
}

TEST(Document, UnsignedRefusesMinus) {
    // A minus sign is refused even for zero, so "-0" is out of range. The form is judged before
    // the sign: "-1" is out of range, but "-1x" is not an integer at all.
    const Row rows[] = {
        {"+7", "7"},
        {"-1", OutOfRange("-1")},
        {"-0", OutOfRange("-0")},
        {"-x", NotA("an integer", "-x")},
        {"--1", NotA("an integer", "--1")},
        {"-1x", NotA("an integer", "-1x")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Got<unsigned>(row.text), row.expected);
    }
}

// The largest and smallest values of T parse; one past either is out of
// range. None of the limits ends in 9, so the next value up in magnitude
// is the last digit plus one.
template <class T> void ExpectLimits() {
    // Works on the text, so it needs no wider type to hold the result: "127" becomes "128" and
    // "-128" becomes "-129". A final 9 would turn into a colon, hence the condition on the limits.
    const auto past = [](std::string s) {
        ++s.back();
        return s;
    };
    const std::string max = std::to_string(std::numeric_limits<T>::max());
    const std::string min = std::to_string(std::numeric_limits<T>::min());
    EXPECT_EQ(Got<T>(max), max);
    EXPECT_EQ(Got<T>(min), min);
    EXPECT_EQ(Got<T>(past(max)), OutOfRange(past(max)));
    // An unsigned minimum is "0", and one past it by this rule is "1", which is a valid value, so
    // the lower check applies to signed types alone.
    if (std::numeric_limits<T>::is_signed) {
        EXPECT_EQ(Got<T>(past(min)), OutOfRange(past(min)));
    }
}

TEST(Document, IntegerLimitsFollowTheTypeAskedFor) {
    // The width of long differs between platforms. Taking the limits from the type keeps these
    // calls right on each of them.
    ExpectLimits<signed char>();
    ExpectLimits<unsigned char>();
    ExpectLimits<short>();
    ExpectLimits<unsigned short>();
    ExpectLimits<int>();
    ExpectLimits<unsigned>();
    ExpectLimits<long>();
    ExpectLimits<unsigned long>();
    ExpectLimits<long long>();
    ExpectLimits<unsigned long long>();
}

TEST(Document, FloatingPoint) {
    struct FloatRow {
        std::string text;
        // Rows that expect a problem put 0 here, and it is never compared.
        double value; // when problem is empty
        std::string problem;
    };
    // Infinity is accepted in either case and with a sign, while a finite text too large for a
    // double, such as "1e999", is out of range and does not turn into infinity. Hexadecimal and a
    // decimal comma are refused.
    const FloatRow rows[] = {
        {"1.5", 1.5, ""},
        {"+2.5", 2.5, ""},
        {"-0.25", -0.25, ""},
        {"3e8", 3e8, ""},
        {"1E-3", 1e-3, ""},
        {".5", 0.5, ""},
        {"7", 7.0, ""},
        {"inf", HUGE_VAL, ""},
        {"+inf", HUGE_VAL, ""},
        {"-INF", -HUGE_VAL, ""},
        {"", 0, NotA("a number", "")},
        {"1.5x", 0, NotA("a number", "1.5x")},
        {"one", 0, NotA("a number", "one")},
        {"1,5", 0, NotA("a number", "1,5")},
        {"0x10", 0, NotA("a number", "0x10")},
        {"+-1", 0, NotA("a number", "+-1")},
        {"1e999", 0, OutOfRange("1e999")},
        {"-1e999", 0, OutOfRange("-1e999")},
    };
    for (const FloatRow &row : rows) {
        SCOPED_TRACE(row.text);
        // Both ways out are checked against the same field. A value where an error was expected
        // fails on the non-empty problem, and an error where a value was expected fails because
        // its message is compared with "".
        try {
            const std::optional<double> v =
                OneValue(row.text).get<double>("s", "v");
            // Stops the test before the dereference below if the parameter was not found.
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(*v, row.value);
            EXPECT_EQ(row.problem, "");
        } catch (const conversion_error &e) {
            EXPECT_EQ(e.what(), row.problem);
        }
    }
    // NaN is unequal to itself, so it cannot be a row in the table, which compares with ==.
    EXPECT_TRUE(std::isnan(*OneValue("nan").get<double>("s", "v")));
    // The range is the type's: 1e39 is a double but not a float.
    EXPECT_EQ(*OneValue("1e39").get<double>("s", "v"), 1e39);
    // The largest float is about 3.4e38. Reading the text as a double and narrowing it without a
    // check would miss this.
    EXPECT_EQ(Got<float>("1e39"), OutOfRange("1e39"));
    // MinGW's C runtime reads a long double to a double's precision.
    if (!params_test::kWindows) {
        // Where long double is wider than double, 0.1L and 0.1 are different values, so a read
        // that went through double would fail here.
        EXPECT_EQ(*OneValue("0.1").get<long double>("s", "v"), 0.1L);
    }
}

TEST(Document, Booleans) {
    // Four pairs of words are accepted, in any mix of case, and only as the whole text. The
    // numbers are matched as text too: "1" is true, but "01" and "2" are not booleans.
    const Row rows[] = {
        {"yes", "true"},
        {"no", "false"},
        {"true", "true"},
        {"false", "false"},
        {"on", "true"},
        {"off", "false"},
        {"1", "true"},
        {"0", "false"},
        {"YES", "true"},
        {"False", "false"},
        {"oN", "true"},
        {"OFF", "false"},
        {"", NotA("a boolean", "")},
        {"y", NotA("a boolean", "y")},
        {"2", NotA("a boolean", "2")},
        {"01", NotA("a boolean", "01")},
        {"enabled", NotA("a boolean", "enabled")},
        {"yess", NotA("a boolean", "yess")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Got<bool>(row.text), row.expected);
    }
}

TEST(Document, Lists) {
    using List = std::vector<std::string>;
    // Commas, blanks and tabs all separate, and a run of them counts as one separator, so no empty
    // item is ever produced: "a, b  c,,d" gives four items and ",," gives none.
    const std::pair<std::string, List> rows[] = {
        {"", {}},
        {"one", {"one"}},
        {"@staff, admin", {"@staff", "admin"}},
        {"a, b  c,,d", {"a", "b", "c", "d"}},
        {"a\tb", {"a", "b"}},
        {",,", {}},
        {"x,", {"x"}},
        {"192.0.2.10 127.0.0.1", {"192.0.2.10", "127.0.0.1"}},
    };
    for (const auto &[text, items] : rows) {
        SCOPED_TRACE(text);
        // An empty optional never equals a vector, so the rows with no items also show that an
        // empty value is present and yields an empty list, not "absent".
        EXPECT_EQ(OneValue(text).get<List>("s", "v"), items);
    }
}

TEST(Document, StringsAreTheValueAsDelivered) {
    EXPECT_EQ(Got<std::string>(""), "");
    // A semicolon inside a value does not start a comment, and only the first equals sign
    // separates name from value.
    EXPECT_EQ(Got<std::string>("a ; b = c"), "a ; b = c");
    // A continuation into an empty line keeps the blank before it.
    // Typed reads take the whole text: that blank is not part of a number.
    const document d = document::load_text("[s]\nv = 12 \\\n\n");
    // The string getter returns the trailing blank as it stands. The three typed reads below throw
    // because of it, so none of them trims the text first.
    EXPECT_EQ(*d.get<std::string>("s", "v"), "12 ");
    EXPECT_THROW(d.get<int>("s", "v"), conversion_error);
    EXPECT_THROW(d.get<double>("s", "v"), conversion_error);
    EXPECT_THROW(d.get<bool>("s", "v"), conversion_error);
}

TEST(Document, ConversionErrorNamesFileLineNameAndText) {
    std::string text = "[global]\n";
    for (int i = 2; i < 12; ++i)
        text += "p" + std::to_string(i) + " = x\n";
    // The extra blanks are there to be folded: the error names the parameter "max connections",
    // with single blanks.
    text += "  max   connections = ten\n";
    load_options o;
    o.name = "server.conf";
    const document d = document::load_text(text, o);
    try {
        (void)d.get<int>("global", "max connections");
        // Reached only if the read did not throw. FAIL returns from the test, so the checks after
        // the try block are skipped as well.
        FAIL() << "no conversion_error";
    } catch (const conversion_error &e) {
        EXPECT_STREQ(e.what(),
                     "server.conf:12: \"max connections\" is not an integer: "
                     "\"ten\"");
        EXPECT_EQ(e.file(), "server.conf");
        EXPECT_EQ(e.line(), 12u);
        EXPECT_EQ(e.name(), "max connections");
        EXPECT_EQ(e.text(), "ten");
    }
    // The fallback covers an absent name or section only. A value that is present but does not
    // convert still throws, so a typing mistake in a file is not hidden by the default.
    EXPECT_THROW(d.get_or<int>("global", "max connections", 5),
                 conversion_error);
    EXPECT_EQ(d.get_or<int>("global", "absent", 5), 5);
    EXPECT_EQ(d.get_or<int>("no such section", "max connections", 5), 5);
    EXPECT_EQ(d.get<int>("global", "absent"), std::nullopt);
}

const char kDuplicates[] = "before = 0\n"
                           "[global]\n"
                           "log level = 1\n"
                           "Log Level = 2\n"
                           "[other]\n"
                           "log level = 9\n"
                           "[ global ]\n"
                           "log   level = 3\n"
                           "name = x\n";

TEST(Document, LastOccurrenceWinsAndAllKeepsTheOrder) {
    const document d = document::load_text(kDuplicates);
    EXPECT_EQ(d.get<int>("global", "log level"), 3);
    const std::vector<params::setting> all = d.all("global", "log level");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].value, "1");
    EXPECT_EQ(all[0].line, 3u);
    EXPECT_EQ(all[1].value, "3");
    EXPECT_EQ(all[1].line, 8u);
    // No name was given in the options, so the text's settings carry this placeholder as their
    // file.
    EXPECT_EQ(all[1].file, "<text>");
    // Absence is not an error for either call: find() gives a null pointer, which callers must
    // test, and all() gives an empty vector.
    EXPECT_EQ(d.find("global", "missing"), nullptr);
    EXPECT_TRUE(d.all("global", "missing").empty());
}

TEST(Document, NamesAreFoldedAsTheParserFoldsThem) {
    const document d = document::load_text(kDuplicates);
    for (const char *name : {"log level", " log  level ", "log\t level"}) {
        SCOPED_TRACE(name);
        // The lookup folds its arguments as well: blanks and tabs at the ends are dropped and
        // inner runs become one blank, for the section as for the name.
        EXPECT_EQ(d.get<int>("  global\t", name), 3);
    }
    EXPECT_EQ(d.get<int>("", "before"), 0);
    // A section name of blanks alone folds to "", the section of parameters before the first
    // header.
    EXPECT_EQ(d.get<int>("  ", "before"), 0);
    // Folding shortens a run of blanks but never removes it, so the two words do not match when
    // joined.
    EXPECT_EQ(d.get<int>("global", "loglevel"), std::nullopt);
}

TEST(Document, CaseIsIgnoredOnlyWhenAsked) {
    const document exact = document::load_text(kDuplicates);
    EXPECT_EQ(exact.get<int>("GLOBAL", "log level"), std::nullopt);
    EXPECT_EQ(exact.all("global", "LOG LEVEL").size(), 0u);
    load_options o;
    o.match = params::name_match::ignore_case;
    const document folded = document::load_text(kDuplicates, o);
    EXPECT_EQ(folded.get<int>("GLOBAL", "LOG LEVEL"), 3);
    EXPECT_EQ(folded.all("Global", "log level").size(), 3u);
    // Names that differ by case are joined into one entry, which keeps the spelling seen first.
    EXPECT_EQ(folded.names("global"),
              (std::vector<std::string>{"log level", "name"}));
}

TEST(Document, SectionsNamesAndBlocks) {
    const document d = document::load_text(kDuplicates);
    // Sections are listed once each, in the order of their first header, although "global" was
    // opened twice.
    EXPECT_EQ(d.sections(), (std::vector<std::string>{"", "global", "other"}));
    EXPECT_EQ(d.names("global"),
              (std::vector<std::string>{"log level", "Log Level", "name"}));
    EXPECT_TRUE(d.names("absent").empty());
    const auto &blocks = d.blocks();
    // Blocks are not merged as sections are: each header starts a new one, so the two "global"
    // blocks stay apart with "other" between them.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].name, "");
    EXPECT_EQ(blocks[0].line, 0u);
    EXPECT_EQ(blocks[3].name, "global");
    EXPECT_EQ(blocks[3].line, 7u);
    EXPECT_EQ(blocks[3].settings.size(), 2u);
    // No parameter before the first header: no "" section.
    EXPECT_EQ(document::load_text("[a]\nx=1\n[b]\n").sections(),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(document::load_text("").sections().empty());
}

// One section spread over blocks under several spellings, one name set in
// two of them: what the index keeps apart and what it joins, both ways.
const char kSpread[] = "[Global]\n"
                       "a = 1\n"
                       "B = 2\n"
                       "[other]\n"
                       "a = 9\n"
                       "[GLOBAL]\n"
                       "b = 3\n"
                       "[ global ]\n"
                       "A = 4\n"
                       "c = 5\n";

TEST(Document, ASectionSpreadOverBlocks) {
    using Strings = std::vector<std::string>;
    struct SpreadRow {
        params::name_match match;
        std::string section, name;
        Strings all;   // the values of all(), in order; find() the last
        Strings names; // names(section)
        Strings items; // items(section), "name=value"
    };
    const auto exact = params::name_match::exact;
    const auto ignore = params::name_match::ignore_case;
    // A joined name keeps the spelling and place of its first occurrence but takes the value of
    // its last. With case ignored, "a = 1" and "A = 4" become the item "a=4", listed first, and "B
    // = 2" and "b = 3" become "B=3".
    const SpreadRow rows[] = {
        {ignore,
         "global",
         "a",
         {"1", "4"},
         {"a", "B", "c"},
         {"a=4", "B=3", "c=5"}},
        {ignore,
         "GLOBAL",
         "b",
         {"2", "3"},
         {"a", "B", "c"},
         {"a=4", "B=3", "c=5"}},
        {ignore, "Other", "A", {"9"}, {"a"}, {"a=9"}},
        {ignore, "global", "d", {}, {"a", "B", "c"}, {"a=4", "B=3", "c=5"}},
        {exact, "Global", "a", {"1"}, {"a", "B"}, {"a=1", "B=2"}},
        {exact, "Global", "A", {}, {"a", "B"}, {"a=1", "B=2"}},
        {exact, "global", "A", {"4"}, {"A", "c"}, {"A=4", "c=5"}},
        {exact, "global", "a", {}, {"A", "c"}, {"A=4", "c=5"}},
        {exact, "GLOBAL", "b", {"3"}, {"b"}, {"b=3"}},
        {exact, "other", "a", {"9"}, {"a"}, {"a=9"}},
        {exact, "OTHER", "a", {}, {}, {}},
    };
    for (const SpreadRow &row : rows) {
        SCOPED_TRACE(row.section + " " + row.name +
                     (row.match == ignore ? " ignoring case" : ""));
        load_options o;
        o.match = row.match;
        const document d = document::load_text(kSpread, o);
        Strings all, items;
        for (const params::setting &s : d.all(row.section, row.name))
            all.push_back(s.value);
        // An item refers to its last setting through a pointer, so the text is copied out while
        // the document is alive.
        for (const params::named_setting &item : d.items(row.section))
            items.push_back(std::string(item.name) + '=' + item.last->value);
        EXPECT_EQ(all, row.all);
        // find() has to agree with the last entry of all(), and be null exactly when all() is
        // empty.
        const params::setting *last = d.find(row.section, row.name);
        EXPECT_EQ(last == nullptr ? "absent" : last->value,
                  row.all.empty() ? "absent" : row.all.back());
        EXPECT_EQ(d.names(row.section), row.names);
        EXPECT_EQ(items, row.items);
    }
    load_options o;
    o.match = ignore;
    // The same text is loaded in both modes because the match is fixed when a document is loaded,
    // not per lookup.
    EXPECT_EQ(document::load_text(kSpread).sections(),
              (Strings{"Global", "other", "GLOBAL", "global"}));
    EXPECT_EQ(document::load_text(kSpread, o).sections(),
              (Strings{"Global", "other"}));
}

// The lookups as a scan of blocks() answers them, which the index must
// agree with.
struct Scan {
    // Held by reference, so the document has to outlive the scan.
    const document &d;
    params::name_match match;

    // Compares names as they are stored and folds no blanks, so the scan must be asked for names
    // that are already folded.
    bool Same(const std::string &a, const std::string &b) const {
        return match == params::name_match::exact
                   ? a == b
                   : params::detail::equals_ignoring_case(a, b);
    }
    // Keeps the first spelling and the order of first appearance, the same rule the document's own
    // lists follow. The search is linear, which is simple enough to serve as the reference for the
    // index.
    void AddOnce(std::vector<std::string> &out, const std::string &n) const {
        for (const std::string &seen : out)
            if (Same(seen, n))
                return;
        out.push_back(n);
    }
    std::vector<std::string> Sections() const {
        std::vector<std::string> out;
        for (const params::section_block &b : d.blocks())
            AddOnce(out, b.name);
        return out;
    }
    // Collects from every block whose name matches, in file order, so a section spread over
    // several blocks reads as one run. The pointers lead into the document's blocks and last no
    // longer than it does.
    std::vector<const params::setting *> In(const std::string &section) const {
        std::vector<const params::setting *> out;
        for (const params::section_block &b : d.blocks())
            if (Same(b.name, section))
                for (const params::setting &s : b.settings)
                    out.push_back(&s);
        return out;
    }
    std::vector<std::string> Names(const std::string &section) const {
        std::vector<std::string> out;
        for (const params::setting *s : In(section))
            AddOnce(out, s->name);
        return out;
    }
    // A line number identifies a setting here, because the text has no includes and puts one
    // parameter on each line. Comparing lines therefore shows that the very same settings were
    // found, not just equal values.
    std::vector<std::size_t> Lines(const std::string &section,
                                   const std::string &name) const {
        std::vector<std::size_t> out;
        for (const params::setting *s : In(section))
            if (Same(s->name, name))
                out.push_back(s->line);
        return out;
    }
};

// Many sections, each in up to three blocks under changing case, names
// repeated within and across blocks: enough entries that the tables probe
// past collisions.
std::string ManyBlocks(params_test::Rng &rng) {
    // The spellings differ by case alone, so a number drawn with two of them gives two sections in
    // exact matching and one when case is ignored.
    const char *const spellings[] = {"share", "Share", "SHARE"};
    const char *const names[] = {"path", "Path", "read only", "READ ONLY",
                                 "x",    "y",    "comment",   "guest ok"};
    // Puts a parameter before the first header, so the section "" takes part in the comparison
    // too.
    std::string text = "top = 0\n";
    for (int block = 0; block < 600; ++block) {
        text += std::string("[") + spellings[rng.Below(3)] +
                std::to_string(rng.Below(200)) + "]\n";
        // The count can be zero, which gives blocks with a header and no settings. The value is
        // the length of the text so far, so it grows with each block.
        for (std::size_t n = rng.Range(0, 6); n > 0; --n)
            text += std::string(names[rng.Below(8)]) + " = " +
                    std::to_string(text.size()) + "\n";
    }
    return text;
}

TEST(Document, TheIndexAgreesWithAScanOfTheBlocks) {
    // The fixed seed gives the same text on every run, so a mismatch can be reproduced.
    params_test::Rng rng(20261225);
    const std::string text = ManyBlocks(rng);
    for (params::name_match match :
         {params::name_match::exact, params::name_match::ignore_case}) {
        SCOPED_TRACE(match == params::name_match::exact ? "exact"
                                                        : "ignoring case");
        load_options o;
        o.match = match;
        const document d = document::load_text(text, o);
        const Scan scan{d, match};
        const std::vector<std::string> sections = scan.Sections();
        // Guards the size of the test. Ignoring case there can be at most 201 sections, 200
        // numbers and "", and a text with few of them would hardly exercise the tables.
        ASSERT_GT(sections.size(), 150u);
        EXPECT_EQ(d.sections(), sections);
        for (const std::string &section : sections) {
            SCOPED_TRACE(section);
            EXPECT_EQ(d.names(section), scan.Names(section));
            // "PATH" is not among the generated spellings, so it is found only when case is
            // ignored, and "no" is never generated, so it covers the miss.
            for (const char *name : {"path", "PATH", "read only", "y", "no"}) {
                std::vector<std::size_t> lines;
                for (const params::setting &s : d.all(section, name))
                    lines.push_back(s.line);
                EXPECT_EQ(lines, scan.Lines(section, name)) << name;
                const params::setting *last = d.find(section, name);
                EXPECT_EQ(last == nullptr ? 0 : last->line,
                          lines.empty() ? 0 : lines.back());
            }
        }
    }
}

// A file's name is held once and shared: what is copied out of a document
// keeps it after the document is gone.
TEST(Document, CopiedSettingsKeepTheirFileName) {
    // Declared outside the inner scope so that the copies outlive the document they come from.
    std::vector<params::setting> kept;
    params::section_block block;
    {
        load_options o;
        o.name = "kept.conf";
        const document d = document::load_text("[s]\nx = 1\nx = 2\n", o);
        kept = d.all("s", "x");
        block = d.blocks().front();
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].file, "kept.conf");
    EXPECT_EQ(kept[0].file + ':' + std::to_string(kept[0].line), "kept.conf:2");
    EXPECT_EQ(block.settings[1].file.str(), "kept.conf");
    // After the assignment both entries share one file name. Removing the other holder then must
    // not take the name away from this one.
    kept[0] = kept[1];
    kept.pop_back();
    EXPECT_EQ(std::string_view(kept[0].file), "kept.conf");
}

TEST(Document, IncludedParametersJoinTheIncludingSection) {
    params_test::TempDir dir;
    // The included file sets one parameter before its own header, which falls into the section
    // open at the include, and then opens a section that stays open when it ends.
    dir.Write("sub/extra.conf", "shared = yes\n[scratch]\npath = /tmp\n");
    // The include is given relative to the main file, and the path expected below is the one
    // inside the temporary directory.
    const std::string main = dir.Write(
        "main.conf", "[global]\ninclude = sub/extra.conf\nafter = 1\n");
    const document d = document::load(main); // includes followed by default
    EXPECT_EQ(d.sections(), (std::vector<std::string>{"global", "scratch"}));
    // The include line itself stays in the document as an ordinary parameter, next to what it
    // brought in.
    EXPECT_EQ(d.names("global"),
              (std::vector<std::string>{"include", "shared"}));
    // After the include, its [scratch] is still the open section.
    EXPECT_EQ(d.names("scratch"), (std::vector<std::string>{"path", "after"}));
    const params::setting *shared = d.find("global", "shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->file, dir / "sub/extra.conf");
    EXPECT_EQ(shared->line, 1u);
    EXPECT_EQ(d.find("scratch", "after")->file, main);

    load_options o;
    o.follow_includes = false;
    // With includes not followed, [scratch] is never opened, so "after" stays in "global".
    const document plain = document::load(main, o);
    EXPECT_EQ(plain.names("global"),
              (std::vector<std::string>{"include", "after"}));
}

TEST(Document, ParseErrorsSayWhereTheParseStopped) {
    struct ErrorRow {
        std::string text;
        params::result result;
        std::size_t line;
        std::string what;
    };
    // Each row fails at a different point: a parameter without a name, a section name of blanks
    // only, and a header with no closing bracket. The lines before the fault are valid, so the
    // reported line has to be that of the fault.
    const ErrorRow rows[] = {
        {"[s]\nx = 1\n= value\n", params::result::malformed, 3,
         "bad.conf:3: Invalid parameter name in config. file."},
        {"[s]\n[   ]\n", params::result::malformed, 2,
         "bad.conf:2: Empty section name in configuration file."},
        {"a = 1\n[cut\n", params::result::malformed, 2,
         "bad.conf:2: Badly formed line in configuration file: cut"},
    };
    load_options o;
    o.name = "bad.conf";
    for (const ErrorRow &row : rows) {
        SCOPED_TRACE(row.text);
        try {
            (void)document::load_text(row.text, o);
            // Records the failure without returning, so the remaining rows still run.
            ADD_FAILURE() << "no parse_error";
        } catch (const parse_error &e) {
            EXPECT_EQ(e.result(), row.result);
            EXPECT_EQ(e.file(), "bad.conf");
            EXPECT_EQ(e.line(), row.line);
            EXPECT_EQ(e.what(), row.what);
        }
    }
}

TEST(Document, MissingFilesAndIncludes) {
    params_test::TempDir dir;
    try {
        (void)document::load(dir / "missing.conf");
        ADD_FAILURE() << "no parse_error";
    } catch (const parse_error &e) {
        EXPECT_EQ(e.result(), params::result::cannot_open);
        EXPECT_EQ(e.error(), ENOENT);
        // No line was read, so the line is 0 and the message leaves it out: the file name is
        // followed directly by the reason.
        EXPECT_EQ(e.line(), 0u);
        EXPECT_EQ(e.what(), dir / "missing.conf" +
                                ": cannot open: No such file or directory");
    }
    // A broken include is reported at its own file and line.
    dir.Write("broken.conf", "ok = 1\n= oops\n");
    const std::string main =
        dir.Write("main.conf", "[s]\nx = 1\ninclude = broken.conf\n");
    load_options o;
    o.follow_includes = true;
    try {
        (void)document::load(main, o);
        ADD_FAILURE() << "no parse_error";
    } catch (const parse_error &e) {
        EXPECT_EQ(e.result(), params::result::malformed);
        EXPECT_EQ(e.file(), dir / "broken.conf");
        EXPECT_EQ(e.line(), 2u);
    }
    const std::string absent =
        dir.Write("absent.conf", "[s]\n\ninclude = nowhere.conf\n");
    try {
        (void)document::load(absent, o);
        ADD_FAILURE() << "no parse_error";
    } catch (const parse_error &e) {
        EXPECT_EQ(e.result(), params::result::cannot_open);
        EXPECT_EQ(e.file(), absent);
        EXPECT_EQ(e.line(), 3u);
    }
}

TEST(Document, MessagesAreKeptUpToTheirLevel) {
    // A line without an equals sign is skipped with a message and the parse goes on, unlike the
    // malformed lines that throw.
    const std::string text = "[s]\nno equals sign\nx = 1\n";
    const document d = document::load_text(text);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.messages()[0].code, PARAMS_MSG_LINE_WITHOUT_EQUALS);
    EXPECT_EQ(d.messages()[0].level, 1);
    EXPECT_EQ(d.messages()[0].line, 2u);
    EXPECT_EQ(d.messages()[0].file, "<text>");
    EXPECT_EQ(d.messages()[0].text,
              "Ignoring badly formed line in configuration file: "
              "no equals sign");
    load_options o;
    // The message has level 1, so a limit of 0 drops it, while the default limit kept it above.
    o.message_level = 0;
    EXPECT_TRUE(document::load_text(text, o).messages().empty());
}

// One line per item, as the callbacks deliver it and as the document holds
// it: "[name] file:line" or "name=value file:line".
std::vector<std::string> Delivered(const std::string &path, bool includes,
                                   params::outcome &result) {
    // The callbacks append to one list in the order the parser calls them, so headers and
    // parameters stay interleaved as in the files. If the parse fails, the list holds only what
    // came before the failure, and the caller must look at the result before using it.
    std::vector<std::string> items;
    params::options o;
    o.follow_includes = includes;
    o.on_message = [](const params::message &) {}; // kept off the log
    result = params::parse(
        params::file(path),
        [&](const params::section &s) {
            items.push_back("[" + std::string(s.name) + "] " +
                            std::string(s.where.file) + ':' +
                            std::to_string(s.where.line));
        },
        [&](const params::parameter &p) {
            items.push_back(std::string(p.name) + '=' + std::string(p.value) +
                            ' ' + std::string(p.where.file) + ':' +
                            std::to_string(p.where.line));
        },
        o);
    return items;
}

std::vector<std::string> Held(const document &d) {
    std::vector<std::string> items;
    for (const params::section_block &b : d.blocks()) {
        if (b.line != 0)
            items.push_back("[" + b.name + "] " + b.file + ':' +
                            std::to_string(b.line));
        for (const params::setting &s : b.settings)
            items.push_back(s.name + '=' + s.value + ' ' + s.file + ':' +
                            std::to_string(s.line));
    }
    return items;
}

TEST(Document, EveryExampleHoldsWhatTheCallbacksDeliver) {
    const std::filesystem::path examples =
        std::filesystem::path(PARAMS_TEST_DATA_DIR) / ".." / ".." / "examples";
    std::vector<std::string> files;
    // The empty name stands for the examples directory itself. The listing does not descend, so
    // the subdirectory is named separately.
    for (const char *dir : {"", "diagnostics"})
        for (const auto &entry :
             std::filesystem::directory_iterator(examples / dir))
            if (entry.path().extension() == ".conf")
                files.push_back(entry.path().string());
    // Without this, a wrong data path or an empty directory could let the test pass with nothing
    // compared.
    ASSERT_GE(files.size(), 3u);
    int parsed = 0;
    for (const std::string &file : files) {
        for (bool includes : {false, true}) {
            SCOPED_TRACE(file + (includes ? " with includes" : ""));
            params::outcome result;
            const std::vector<std::string> items =
                Delivered(file, includes, result);
            load_options o;
            o.follow_includes = includes;
            // The callback parse decides what is expected of the document: the same items in the
            // same order if it succeeded, or an exception with the same result code if it did not.
            if (result) {
                ++parsed;
                EXPECT_EQ(Held(document::load(file, o)), items);
            } else {
                try {
                    (void)document::load(file, o);
                    ADD_FAILURE() << "no parse_error";
                } catch (const parse_error &e) {
                    EXPECT_EQ(e.result(), result.result);
                }
            }
        }
    }
    // If each example failed to parse, the loop would compare only error codes. This makes sure
    // that some contents were compared too.
    EXPECT_GE(parsed, 2); // server.conf at least, with and without includes
}

TEST(Document, TheBundledServerExample) {
    load_options o;
    o.follow_includes = true;
    const std::filesystem::path file =
        std::filesystem::path(PARAMS_TEST_DATA_DIR) / ".." / ".." / "examples" /
        "server.conf";
    // Reads the example as a program would, through one typed getter of each kind, so a change to
    // these values in server.conf has to be made here as well.
    const document d = document::load(file.string(), o);
    EXPECT_EQ(d.get<int>("global", "max connections"), 200);
    EXPECT_EQ(d.get<bool>("public", "guest ok"), true);
    EXPECT_EQ(d.get<std::vector<std::string>>("global", "listen addresses"),
              (std::vector<std::string>{"192.0.2.10", "127.0.0.1"}));
}

} // namespace
