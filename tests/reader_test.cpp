// SPDX-License-Identifier: MIT
// The file source as the parser sees it: every byte comes back unsigned and
// only the end of the input ends it, the skippers stop where they should,
// and an editor's UTF-8 byte-order mark at the start of a file is skipped.
#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"

namespace {

using namespace std::string_literals;
using params_test::Case;
using params_test::L;
using params_test::P;
using params_test::S;

// These three bytes are one mark. None of them is a NUL, so the plain literal keeps its full
// length, and kBom + kBom is two whole marks.
const std::string kBom = "\xEF\xBB\xBF";

// The 1 is not the line of the bad text: the row that puts the mark on the second line of its
// input expects the same 1.
std::string Badly(const std::string &text) {
    return L(1, params_test::BadParameter(text));
}

TEST(Reader, BytesComeBackUnsigned) {
    std::string all;
    // The counter is an int because an unsigned char could not get past 255 and the loop would not
    // end. Byte 255 matters most: in a signed char it is -1, the usual value of EOF.
    for (int b = 128; b <= 255; ++b)
        all += static_cast<char>(b);
    const Case rows[] = {
        {"every byte from 128 to 255 in a value", "x = " + all + "\n",
         P("x", all), 1},
        {"byte 255 where a line starts", "\xff\xff = \xff\n",
         P("\xff\xff", "\xff"), 1},
        {"byte 255 after a section header", "[s]\n\xff = 1\n",
         S("s") + P("\xff", "1"), 1},
        {"byte 255 ending a name at the end of the input", "[s\xff",
         L(0, params_test::SectionEof("s\xff")) + params_test::kFailed, 0},
    };
    params_test::RunCases(rows);
}

TEST(Reader, Skippers) {
    // The s suffix on the NUL row keeps the bytes after the NUL. A plain literal would be cut to
    // "[s] a" on conversion, and "b = 1" would never be tested.
    const Case rows[] = {
        {"blank skipping stops at a CR", "  \t\r\n", Badly("\r"), 1},
        {"a comment ends at its newline", "#abc\ndef = 1\n", P("def", "1"), 1},
        {"a comment ends at the end of the input", "x = 1\n#abc", P("x", "1"),
         1},
        {"the rest of a header's line ends at a NUL, reading goes on",
         "[s] a\0b = 1\n"s, S("s") + P("b", "1"), 1},
        {"past the end of the input", "[s]\nx",
         S("s") + L(1, params_test::ParameterEof("x")), 1},
    };
    params_test::RunCases(rows);
}

TEST(Reader, ByteOrderMark) {
    // The same leftover bytes give two different messages: a bad parameter when a newline ends the
    // line, as in "\xEF\xBB[s]\n", and a parameter cut off by the end of the input when none
    // follows. After the mark a NUL still ends the input, so that row expects no section.
    const Case rows[] = {
        {"before a first section header", kBom + "[s]\nx = 1\n",
         S("s") + P("x", "1"), 1},
        {"before a first parameter", kBom + "x = 1\n", P("x", "1"), 1},
        {"then blanks", kBom + "  [s]\n", S("s"), 1},
        {"nothing but the mark", kBom, "", 1},
        {"the mark, then a NUL byte", kBom + "\0[s]\n"s, "", 1},
        {"two marks: only the first is skipped", kBom + kBom + "[s]\n",
         Badly(kBom + "[s]"), 1},
        {"not at the start of the file", "x = 1\n" + kBom + "[s]\n",
         P("x", "1") + Badly(kBom + "[s]"), 1},
        {"an incomplete mark stays", "\xEF\xBB[s]\n", Badly("\xEF\xBB[s]"), 1},
        {"an incomplete mark at the end of the file", "\xEF\xBB",
         L(1, params_test::ParameterEof("\xEF\xBB")), 1},
        {"the mark inside a value stays", "x = " + kBom + "\n", P("x", kBom),
         1},
    };
    params_test::RunCases(rows);
}

} // namespace
