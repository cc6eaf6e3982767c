// SPDX-License-Identifier: MIT
// Section headers: the name up to "]", blank normalisation, continuation
// over several lines, the character-set hook, the callback's refusal and
// the growth of the line buffer under a long name.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "host/charset.h"
#include "support/cases.h"

namespace {

using namespace std::string_literals;
using params_test::Case;
using params_test::GrowthCase;
using params_test::kFailed;
using params_test::L;
using params_test::P;
using params_test::S;

// The trace of a parse stopped by a header without a name: the message, then the failure mark.
// There is no S() in it, so the section callback must not have been called.
std::string Empty() { return L(0, params_test::kEmptySection) + kFailed; }
// The message carries the name as far as it was read, and so shows what the parser had gathered
// when it met the line break.
std::string Badly(const std::string &name) {
    return L(0, params_test::BadSection(name)) + kFailed;
}
std::string Eof(const std::string &name) {
    return L(0, params_test::SectionEof(name)) + kFailed;
}

TEST(Section, Names) {
    // The last column is the parse's result, 1 for success. The row with a NUL needs the s suffix:
    // without it the std::string would end at the NUL and "y = 1" would never be parsed.
    const Case rows[] = {
        {"plain", "[global]\n", S("global"), 1},
        {"blanks around the name", "[ global ]\n", S("global"), 1},
        {"inner runs of blanks become one space", "[  a \t b  ]\n", S("a b"),
         1},
        {"a tab never reaches the name", "[a\tb]\n", S("a b"), 1},
        {"opening bracket and equals sign belong to the name", "[a[b]\n[a=b]\n",
         S("a[b") + S("a=b"), 1},
        {"the first closing bracket ends it", "[a]b]\n", S("a"), 1},
        {"comment characters belong to the name", "[#x]\n[;y]\n",
         S("#x") + S(";y"), 1},
        {"a carriage return belongs to the name", "[a\rb]\n", S("a\rb"), 1},
        {"a backslash inside the name stays", "[a\\b]\n[c\\]\n",
         S("a\\b") + S("c\\"), 1},
        {"rest of the line ignored", "[s] ; note\nx = 1\n",
         S("s") + P("x", "1"), 1},
        {"a backslash after the bracket continues nothing", "[a] x\\\ny = 1\n",
         S("a") + P("y", "1"), 1},
        {"CRLF line end", "[s]\r\nx = 1\r\n", S("s") + P("x", "1"), 1},
        {"header at the end of the input", "[s]", S("s"), 1},
        {"NUL in the ignored rest: reading goes on after it", "[s] x\0y = 1\n"s,
         S("s") + P("y", "1"), 1},
        {"bytes above 127", "[\xe9t\xe9]\n", S("\xe9t\xe9"), 1},
    };
    params_test::RunCases(rows);
}

TEST(Section, MalformedHeadersStopTheParse) {
    // What ends the name decides the message: a line break without a backslash makes a bad
    // section, the end of the input another error. A NUL before the bracket counts as the end of
    // the input, though the table above shows one after the bracket being read over. Blanks at the
    // end are gone from the reported name: "[abc  " gives "abc".
    const Case rows[] = {
        {"empty", "[]\n[s]\n", Empty(), 0},
        {"only a blank", "[ ]\n", Empty(), 0},
        {"only blanks and tabs", "[ \t ]\n", Empty(), 0},
        {"end of input before the bracket", "[abc", Eof("abc"), 0},
        {"end of input after a blank", "[abc  ", Eof("abc"), 0},
        {"only the opening bracket", "[", Eof(""), 0},
        {"NUL before the bracket", "[a b\0c]\nx = 1\n"s, Eof("a b"), 0},
        {"line break before the bracket", "[abc\nx = 1\n", Badly("abc"), 0},
        {"blanks and a line break", "[abc \t\n", Badly("abc"), 0},
        {"nothing but a line break", "[\n", Badly(""), 0},
        {"CR before the line break is part of the name", "[abc\r\n",
         Badly("abc\r"), 0},
        {"continued, then an empty line", "[a b\\\n\n", Badly("a b"), 0},
        {"continued, then the end of input", "[ab \\\n", Eof("ab"), 0},
        {"continued into an empty name", "[\\\n]\n", Empty(), 0},
    };
    params_test::RunCases(rows);
}

TEST(Section, Continuation) {
    // The backslash goes and the blanks on both sides of the break count as one run: "[abc \"
    // followed by "  def]" gives "abc def", while with no blank before the backslash and no indent
    // the parts join as "abcdef". Blanks between the backslash and the line end add nothing. Of
    // two backslashes the last continues the line and the first stays in the name.
    const Case rows[] = {
        {"no blanks at the break", "[abc\\\ndef]\n", S("abcdef"), 1},
        {"blank before the backslash and indent after", "[abc \\\n  def]\n",
         S("abc def"), 1},
        {"indent after the break only", "[abc\\\n\tdef]\n", S("abc def"), 1},
        {"nothing after the break", "[abc \\\n]\n", S("abc"), 1},
        {"blanks after the backslash", "[abc\\ \t\ndef]\n", S("abcdef"), 1},
        {"blanks on both sides of the backslash", "[a \\ \n b]\n", S("a b"), 1},
        {"over three lines", "[a\\\nb\\\nc]\n", S("abc"), 1},
        {"a doubled backslash still continues", "[a\\\\\nb]\n", S("a\\b"), 1},
        {"a continued opening line drops the next line's indent",
         "[\\\n  abc]\n", S("abc"), 1},
        {"the same with blanks after the backslash", "[ \\ \n\t abc d]\n",
         S("abc d"), 1},
    };
    params_test::RunCases(rows);
}

TEST(Section, RefusedByTheCallbackStopsTheParse) {
    params_test::CountingAllocator alloc;
    params_test::MemoryFiles files;
    files.Add("s.conf", "[a] rest\n[b]\nx = 1\n");
    params_test::Recorder rec(1);
    // A return of 0 refuses the section. The expected trace ends after "a", so neither the section
    // "b" nor "x" may be reported.
    rec.on_section = [](const std::string &) { return 0; };
    EXPECT_EQ(rec.Parse("s.conf"), 0);
    EXPECT_EQ(rec.Trace(), S("a") + kFailed + "R 0\n");
    // The parse has to give back its memory when it is stopped halfway too.
    EXPECT_EQ(alloc.live(), 0);
}

// The callback gets what the character-set hook returns, whether it
// converts in place or hands back a string of its own.
char converted[64];
// An overwrite of 1 tells the hook that it may change the name where it stands. The cast to
// unsigned char is needed because std::toupper() is undefined for negative values, which a plain
// char above 127 can be.
char *UpperInPlace(char *s, int overwrite) {
    EXPECT_EQ(overwrite, 1);
    for (char *p = s; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return s;
}
// The result lives in a static buffer, so it outlasts the call, but the next call overwrites it.
// snprintf() cuts at 63 characters, far more than the test's name needs.
char *Elsewhere(char *s, int) {
    std::snprintf(converted, sizeof converted, "<%s>", s);
    return converted;
}

TEST(Section, NamePassesThroughTheCharsetHook) {
    // The hook is a global pointer, so it is saved here and put back at the end; otherwise the
    // tests that run later would get converted names. In the first case "x" and "y" stay in lower
    // case: only the section's name goes through the hook.
    char *(*const saved)(char *, int) = _unix_to_dos;
    _unix_to_dos = UpperInPlace;
    params_test::RunCase(
        {"in place", "[ab c]\nx = y\n", S("AB C") + P("x", "y"), 1});
    _unix_to_dos = Elsewhere;
    params_test::RunCase({"elsewhere", "[ab]\n", S("<ab>"), 1});
    _unix_to_dos = saved;
}

TEST(Section, LongNamesGrowTheBuffer) {
    // The first buffer holds 1024 bytes; the growth rule runs before every
    // character, "]" included, and keeps room for one more and a NUL.
    const std::string n1022(1022, 'n');
    // The rule in numbers: the buffer grows when the characters held plus 2 exceed its size. With
    // 1022 held at the bracket that is 1024 and fits; with 1023 it is 1025, and the buffer grows
    // by 1024 to 2048. In the same way 2046 still fits into 2048 and 2047 needs 3072.
    const std::string n1023(1023, 'n');
    const std::string n2046(2046, 'n');
    const std::string n2047(2047, 'n');
    const std::string n5000(5000, 'n');
    // The last column lists the new sizes in order, {} for no growth. A single blank after 1022
    // characters is held until the bracket and counts, though the name loses it, while 3000 blanks
    // in a row count as one. In the last row 1021 characters and the backslash make 1022, but "x"
    // takes the backslash's place, so the bracket still finds 1022 and nothing grows.
    const GrowthCase rows[] = {
        {"1022 characters fit", "[" + n1022 + "]\n", S(n1022), 1, {}},
        {"1023 characters grow at the bracket",
         "[" + n1023 + "]\n",
         S(n1023),
         1,
         {2048}},
        {"a blank after 1022 characters grows at the bracket",
         "[" + n1022 + " ]\n",
         S(n1022),
         1,
         {2048}},
        {"2046 characters take one step",
         "[" + n2046 + "]\n",
         S(n2046),
         1,
         {2048}},
        {"2047 characters take two steps",
         "[" + n2047 + "]\n",
         S(n2047),
         1,
         {2048, 3072}},
        {"5000 characters arrive whole",
         "[" + n5000 + "]\n",
         S(n5000),
         1,
         {2048, 3072, 4096, 5120}},
        {"blanks collapse before they count",
         "[a" + std::string(3000, ' ') + "b]\n",
         S("a b"),
         1,
         {}},
        {"continuation overwrites the backslash",
         "[" + std::string(1021, 'n') + "\\\nx]\n",
         S(std::string(1021, 'n') + "x"),
         1,
         {}},
    };
    params_test::RunGrowthCases(rows);
}

} // namespace
