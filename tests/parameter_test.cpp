// SPDX-License-Identifier: MIT
// Parameter lines: the name up to "=", the value to the end of the line,
// blank normalisation, continuation in the name and in the value, carriage
// returns, NUL bytes, the lines that are skipped or stop the parse, and the
// growth of the line buffer under a long name or value.
#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"

namespace {

using namespace std::string_literals;
using params_test::Case;
using params_test::GrowthCase;
using params_test::kFailed;
using params_test::L;
using params_test::P;
using params_test::S;

std::string Badly(const std::string &text) {
    return L(1, params_test::BadParameter(text));
}
std::string Eof(const std::string &text) {
    return L(1, params_test::ParameterEof(text));
}
// An empty name is fatal: the trace ends with these messages, the result is 0, and nothing is
// delivered from the lines after it.
const std::string kInvalid = L(0, params_test::kInvalidName) + kFailed;

TEST(Parameter, NamesAndValues) {
    // The first equals sign ends the name, so "name == v" gives the value "= v". Runs of blanks in
    // a name shrink to one space, while a value loses only those at its two ends.
    const Case rows[] = {
        {"plain", "name = value\n", P("name", "value"), 1},
        {"indented, no blanks, end of input", "  name=value",
         P("name", "value"), 1},
        {"blanks normalised in the name, kept inside the value",
         "a   b\t=  c  d \t\n", P("a b", "c  d"), 1},
        {"tabs inside the value stay", "x = \t value with \t tabs \t \n",
         P("x", "value with \t tabs"), 1},
        {"empty value", "name =\nname = \nname=",
         P("name", "") + P("name", "") + P("name", ""), 1},
        {"further equals signs belong to the value",
         "name = a = b\nname == v\n", P("name", "a = b") + P("name", "= v"), 1},
        {"no comments after a value", "name = x ; not a comment\ny = #1\n",
         P("name", "x ; not a comment") + P("y", "#1"), 1},
        {"brackets, comment marks and CR belong to the name",
         "a[b]#;c = 1\na\rb = 2\n", P("a[b]#;c", "1") + P("a\rb", "2"), 1},
        {"blanks before the equals sign dropped", "name \t = v\n",
         P("name", "v"), 1},
        {"bytes above 127", "\xe9t\xe9 = \xff\x80\n",
         P("\xe9t\xe9", "\xff\x80"), 1},
        {"a backslash inside the value stays", "x = a \\ b\n", P("x", "a \\ b"),
         1},
        {"a final backslash with no newline after it stays", "x = a\\",
         P("x", "a\\"), 1},
    };
    params_test::RunCases(rows);
}

TEST(Parameter, SkippedLinesAndInvalidNames) {
    // These lines are reported and passed over with result 1, except where the name is empty. The
    // blank before a newline is dropped, but at the end of the input one space of it is still
    // shown. The s suffix keeps the bytes behind \0; a plain literal would be cut there.
    const Case rows[] = {
        {"no equals sign", "name\nx = 1\n", Badly("name") + P("x", "1"), 1},
        {"no equals sign, inner blanks", "a  b \nx = 1\n",
         Badly("a b") + P("x", "1"), 1},
        {"end of input before the equals sign", "name", Eof("name"), 1},
        {"end of input shows the trailing space", "name   ", Eof("name "), 1},
        {"NUL before the equals sign: reading goes on after it",
         "ab\0cd = x\n"s, Eof("ab") + P("cd", "x"), 1},
        {"a line of only CR", "\r\n", Badly("\r"), 1},
        {"equals sign first", "= value\nx = 1\n", kInvalid, 0},
        {"equals sign after blanks", "   = v\n", kInvalid, 0},
    };
    params_test::RunCases(rows);
}

TEST(Parameter, CarriageReturnsAndNulBytesInValues) {
    // A CR is dropped from a value, though a name keeps it. After a backslash the CR goes first,
    // so the backslash stands right before the newline and the lines join to "ab". A NUL ends the
    // line early: what follows it in "x = a\0b" is read as a new line "b" without an equals sign.
    const Case rows[] = {
        {"CRLF line end", "x = v\r\n", P("x", "v"), 1},
        {"CR dropped inside the value", "x = a\rb\r\n", P("x", "ab"), 1},
        {"CR after a backslash does not hide the continuation",
         "x = a\\\r\nb\r\n", P("x", "ab"), 1},
        {"blank before CRLF dropped", "x = a \r\n", P("x", "a"), 1},
        {"NUL ends the value; reading goes on after it", "x = a\0b\nc = d\n"s,
         P("x", "a") + Badly("b") + P("c", "d"), 1},
        {"NUL right after the equals sign", "x =\0y = 1\n"s,
         P("x", "") + P("y", "1"), 1},
    };
    params_test::RunCases(rows);
}

TEST(Parameter, Continuation) {
    // In a value the newline, the last backslash and any blanks between them vanish, so two
    // backslashes leave one, and the next line's indent is kept. In a name the blanks around the
    // break shrink to one space as elsewhere. A CR kept in a name stands between backslash and
    // newline, so the name ends there and "me = v" is a parameter of its own.
    const Case rows[] = {
        {"value: blank before the backslash stays", "x = abc \\\ndef\n",
         P("x", "abc def"), 1},
        {"value: the next line's indent stays", "x = abc\\\n   def\n",
         P("x", "abc   def"), 1},
        {"value: blanks after the backslash are dropped", "x = a\\  \nb\n",
         P("x", "ab"), 1},
        {"value: over three lines", "x = a\\\nb\\\nc\n", P("x", "abc"), 1},
        {"value: a doubled backslash still continues", "x = a\\\\\nb\n",
         P("x", "a\\b"), 1},
        {"value: starts on the continued line", "x = \\\n  b\n", P("x", "  b"),
         1},
        {"value: continued into an empty line keeps the blank",
         "x = abc \\\n\ny = 1\n", P("x", "abc ") + P("y", "1"), 1},
        {"value: continued into the end of the input", "x = abc \\\n",
         P("x", "abc "), 1},
        {"name: no blanks at the break", "na\\\nme = v\n", P("name", "v"), 1},
        {"name: blank before the backslash", "name \\\n= v\n", P("name", "v"),
         1},
        {"name: indent after the break", "name\\\n  = v\n", P("name", "v"), 1},
        {"name: text after the break", "a b\\\nc = d\n", P("a bc", "d"), 1},
        {"name: blanks on both sides become one space", "a \\\n b = c\n",
         P("a b", "c"), 1},
        {"name: CR before the break is kept and hides it", "na\\\r\nme = v\n",
         Badly("na\\\r") + P("me", "v"), 1},
        {"name: continued into a line without equals sign", "na\\\nme\nx = 1\n",
         Badly("name") + P("x", "1"), 1},
        {"name: continued into the end of the input", "na \\\n", Eof("na "), 1},
        {"a backslash ending the name does not continue the value",
         "a\\ = \nb = c\n", P("a\\", "") + P("b", "c"), 1},
    };
    params_test::RunCases(rows);
}

TEST(Parameter, RefusedByTheCallbackStopsTheParse) {
    params_test::CountingAllocator alloc;
    params_test::MemoryFiles files;
    files.Add("p.conf", "a = 1\nb = 2\n[s]\n");
    params_test::Recorder rec(1);
    rec.on_parameter = [](const std::string &, const std::string &) {
        return 0;
    };
    EXPECT_EQ(rec.Parse("p.conf"), 0);
    // Neither `b` nor the section shows up, so no callback is called after the refusal.
    EXPECT_EQ(rec.Trace(), P("a", "1") + kFailed + "R 0\n");
    EXPECT_EQ(alloc.live(), 0);
}

TEST(Parameter, LongNamesAndValuesGrowTheBuffer) {
    // After the one-character name "x" and its NUL the value starts at
    // index 2. The name loop applies the growth rule before every character,
    // the end of the input included; the value loop only before the
    // characters it handles, the ending newline included.
    const std::string v1020(1020, 'v');
    // The buffer grows when the index in use reaches 1023. A value of 1020 fills 2 to 1021 and its
    // newline is handled at 1022, which fits; with 1021 the newline comes at 1023 and grows it to
    // 2048. Without a newline the last character sits at 1022 and nothing grows.
    const std::string v1021(1021, 'v');
    // 5000 characters from index 2 put the newline at 5002. Growth comes in steps of 1024, at
    // 1023, 2047, 3071 and 4095; the next would be at 5119, so 5120 is the last size.
    const std::string v5000(5000, 'v');
    // Names start at index 0: after 1022 characters the equals sign is handled at 1022 and fits,
    // after 1023 it does not. With 1022 the value starts at 1023, so its newline alone makes the
    // buffer grow.
    const std::string n1022(1022, 'n');
    const std::string n1023(1023, 'n');
    // The last field lists the sizes the buffer grows to, in order. In the last row three long
    // lines share one 2048, because the buffer once grown is kept.
    const GrowthCase rows[] = {
        {"value of 1020 and a newline fit",
         "x=" + v1020 + "\n",
         P("x", v1020),
         1,
         {}},
        {"value of 1021 grows at the newline",
         "x=" + v1021 + "\n",
         P("x", v1021),
         1,
         {2048}},
        {"value of 1021 at the end of the input does not grow",
         "x=" + v1021,
         P("x", v1021),
         1,
         {}},
        {"blanks after the equals sign are not stored",
         "x =   " + v1020 + "\n",
         P("x", v1020),
         1,
         {}},
        {"dropped CRs take no room",
         "x=" + v1020 + "\r\r\r\n",
         P("x", v1020),
         1,
         {}},
        {"value of 5000 arrives whole",
         "x=" + v5000 + "\n",
         P("x", v5000),
         1,
         {2048, 3072, 4096, 5120}},
        {"name of 1022 fits", n1022 + "=", P(n1022, ""), 1, {}},
        {"name of 1023 grows at the equals sign",
         n1023 + "=",
         P(n1023, ""),
         1,
         {2048}},
        {"name of 1022 and the value's newline grow",
         n1022 + "=\n",
         P(n1022, ""),
         1,
         {2048}},
        {"name of 1022 at the end of the input fits", n1022, Eof(n1022), 1, {}},
        {"name of 1023 grows at the end of the input",
         n1023,
         Eof(n1023),
         1,
         {2048}},
        {"name of 1023 grows at a NUL byte",
         n1023 + "\0"s,
         Eof(n1023),
         1,
         {2048}},
        {"one buffer serves every line",
         "a=" + v1021 + "\nb=" + v1021 + "\n[" + n1023 + "]\n",
         P("a", v1021) + P("b", v1021) + S(n1023),
         1,
         {2048}},
    };
    params_test::RunGrowthCases(rows);
}

} // namespace
