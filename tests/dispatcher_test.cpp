// SPDX-License-Identifier: MIT
// The line dispatcher: how each line is classified by its first character
// that is not a blank, and what happens to comments, stray backslashes,
// NUL bytes and carriage returns where a line starts.
#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"

namespace {

using namespace std::string_literals;
using params_test::BadParameter;
using params_test::Case;
using params_test::kFailed;
using params_test::L;
using params_test::P;
using params_test::ParameterEof;
using params_test::S;

// Each row holds a label, the input, the expected trace, joined from S, P and L pieces in the
// order they are raised, and the expected result, 1 when the parse succeeds. An empty trace with 1
// is a good parse that reports nothing. Byte 255 has its own row because, read as a signed char,
// it equals EOF.
TEST(Dispatcher, KindsOfLine) {
    const Case rows[] = {
        {"empty file", "", "", 1},
        {"blanks, empty lines and comments only",
         " \t\n\n\t\n# one\n; two\n   # three\n\t; four", "", 1},
        {"section, then parameters in file order", "[s]\na = 1\n[t]\nb = 2\n",
         S("s") + P("a", "1") + S("t") + P("b", "2"), 1},
        {"indented section and parameter", "  \t[s]\n\t x = 1\n",
         S("s") + P("x", "1"), 1},
        {"last line without a newline", "[s]\nx = 1", S("s") + P("x", "1"), 1},
        {"a line of blanks is an empty line", "   \n\t \t\nx = 1\n",
         P("x", "1"), 1},
        {"closing bracket starts a parameter line", "] = x\n", P("]", "x"), 1},
        {"byte 255 starts a parameter, it is not the end of input",
         "\xff = 1\nx = 2\n", P("\xff", "1") + P("x", "2"), 1},
    };
    params_test::RunCases(rows);
}

// A comment mark counts only as the first character after the blanks, so "a#b = c" gives the name
// "a#b". A backslash at the end of a comment does not join the next line to it: "x = 1" below it
// is still reported.
TEST(Dispatcher, Comments) {
    const Case rows[] = {
        {"semicolon comment", ";x = 1\n", "", 1},
        {"hash comment hides a header", "#[s]\n", "", 1},
        {"comment characters inside a name are ordinary", "a#b = c\na;b = d\n",
         P("a#b", "c") + P("a;b", "d"), 1},
        {"indented comment", "  # x = 1\n\t; y = 2\nz = 3\n", P("z", "3"), 1},
        {"a comment ending in a backslash does not continue",
         "# note \\\nx = 1\n", P("x", "1"), 1},
        {"comment at the end of the input without newline", "x = 1\n# end",
         P("x", "1"), 1},
        {"comment holding a carriage return", "# a\rb\nx = 1\n", P("x", "1"),
         1},
    };
    params_test::RunCases(rows);
}

// A backslash where a line starts is passed over like a blank, and the character after it decides
// the kind of line: "\[s]" still opens section s.
TEST(Dispatcher, StrayBackslashes) {
    const Case rows[] = {
        {"backslash and blanks before a parameter", "  \\  x = 1\n",
         P("x", "1"), 1},
        {"a lone backslash line", "\\\nx = 1\n", P("x", "1"), 1},
        {"two backslashes", "\\ \\ x = 1\n", P("x", "1"), 1},
        {"backslash before a header", "\\[s]\n", S("s"), 1},
        {"backslash before a comment", "\\# x = 1\ny = 2\n", P("y", "2"), 1},
        {"backslash at the end of the input", "x = 1\n\\", P("x", "1"), 1},
        {"backslash before a NUL byte", "\\\0x = 1\n"s, "", 1},
    };
    params_test::RunCases(rows);
}

// A NUL ends the input with result 1, even inside a comment, and what came before it stays
// reported. The inputs need the s suffix, since a string made from a plain literal would stop at
// the NUL.
TEST(Dispatcher, NulBytesEndTheParse) {
    const Case rows[] = {
        {"NUL at the start of a line", "a = 1\n\0b = 2\n"s, P("a", "1"), 1},
        {"NUL after blanks", "a = 1\n  \t\0b = 2\n[s]\n"s, P("a", "1"), 1},
        {"NUL as the first byte", "\0[s]\n"s, "", 1},
        {"NUL inside a comment", "# com\0ment\nx = 1\n"s, "", 1},
        {"NUL right after the comment mark", ";\0\nx = 1\n"s, "", 1},
    };
    params_test::RunCases(rows);
}

// CR is not a blank when a line is classified, so an empty CRLF line is taken as a parameter named
// "\r" with no "=", reported and skipped. After a header or a value the CR leaves no mark.
TEST(Dispatcher, CarriageReturns) {
    const Case rows[] = {
        {"a line of only CR is a badly formed parameter line", "\r\nx = 1\n",
         L(1, BadParameter("\r")) + P("x", "1"), 1},
        {"blanks then CR", "  \t\r\n", L(1, BadParameter("\r")), 1},
        {"CRLF file", "# c\r\n[s]\r\na = b\r\n\r\nc = d\r\n",
         S("s") + P("a", "b") + L(1, BadParameter("\r")) + P("c", "d"), 1},
        {"lone CR at the end of the input", "x = 1\n\r",
         P("x", "1") + L(1, ParameterEof("\r")), 1},
    };
    params_test::RunCases(rows);
}

// An empty section name or a missing parameter name stops the parse with 0, so the lines after it
// give no callbacks. A name without "=" is reported and skipped, and the result stays 1.
TEST(Dispatcher, FirstFailingScannerEndsTheParse) {
    const Case rows[] = {
        {"empty section name", "x = 1\n[]\ny = 2\n[s]\n",
         P("x", "1") + L(0, params_test::kEmptySection) + kFailed, 0},
        {"parameter without a name", "= v\n[s]\ny = 2\n",
         L(0, params_test::kInvalidName) + kFailed, 0},
        {"skipped lines do not end it", "name\n[s]\nlast",
         L(1, BadParameter("name")) + S("s") + L(1, ParameterEof("last")), 1},
    };
    params_test::RunCases(rows);
}

} // namespace
