// SPDX-License-Identifier: MIT
// The continuation test: whether the text gathered before a newline ends,
// blanks aside, in a backslash of its own. Seen through both scanners, in a
// single-byte code page and in multibyte ones, where byte 92 may be the
// second byte of a two-byte character.
#include <gtest/gtest.h>

#include <string>

#include "host/charset.h"
#include "support/cases.h"

namespace {

using params_test::Case;
using params_test::kFailed;
using params_test::L;
using params_test::P;
using params_test::S;

std::string BadSection(const std::string &name) {
    return L(0, params_test::BadSection(name)) + kFailed;
}
std::string BadParameter(const std::string &name) {
    return L(1, params_test::BadParameter(name));
}

// Sets the multibyte flag and hook for one test and restores them after.
class CodePage : public ::testing::Test {
  protected:
    void TearDown() override {
        global_is_multibyte_codepage = saved_flag_;
        _skip_multibyte_char = saved_hook_;
    }

  private:
    int saved_flag_ = global_is_multibyte_codepage;
    int (*saved_hook_)(int) = _skip_multibyte_char;
};

// Lead bytes 129 to 159 begin two-byte characters. The hook is handed the
// byte as a signed char widened to int, so it accepts only the negative
// values those bytes have then.
int LeadBytes129To159(int c) {
    return (c >= 129 - 256 && c <= 159 - 256) ? 2 : 0;
}

TEST_F(CodePage, SingleByte) {
    params_set_codepage(0);
    const Case rows[] = {
        {"nothing gathered", "[\n", BadSection(""), 0},
        {"only blanks gathered", "[ \t \n", BadSection(""), 0},
        {"final backslash", "[abc\\\ndef]\n", S("abcdef"), 1},
        {"blanks after the final backslash", "x = abc\\ \t\ndef\n",
         P("x", "abcdef"), 1},
        {"two backslashes: the second continues", "[ab\\\\\ncd]\n", S("ab\\cd"),
         1},
        {"no backslash", "[abc\n", BadSection("abc"), 0},
        {"backslash not last", "[a\\bc\n", BadSection("a\\bc"), 0},
        {"a lead byte means nothing", "x = \x81\\\nb\n",
         P("x", "\x81"
                "b"),
         1},
    };
    params_test::RunCases(rows);
}

TEST_F(CodePage, HookForLeadBytes129To159) {
    global_is_multibyte_codepage = 1;
    _skip_multibyte_char = LeadBytes129To159;
    const Case rows[] = {
        {"129 92: the backslash is a second byte", "x = \x81\\\ny = 1\n",
         P("x", "\x81\\") + P("y", "1"), 1},
        {"97 92: the backslash stands alone", "x = a\\\nb\n", P("x", "ab"), 1},
        {"129 97 92: the pair is skipped whole",
         "x = \x81"
         "a\\\nb\n",
         P("x", "\x81"
                "ab"),
         1},
        {"two-byte character, blank, backslash", "x = \x81\\ \\\nb\n",
         P("x", "\x81\\ b"), 1},
        {"159 92 is a pair, 160 92 is not", "x = \x9f\\\ny = \xa0\\\nz\n",
         P("x", "\x9f\\") + P("y", "\xa0z"), 1},
        {"in a section name", "[\x81\\\n", BadSection("\x81\\"), 0},
        {"in a section name, standing alone",
         "[a\x81"
         "a\\\nb]\n",
         S("a\x81"
           "ab"),
         1},
        {"in a parameter name", "n\x81\\\n", BadParameter("n\x81\\"), 1},
        // The walk starts at the name: its last byte, a lead byte, pairs
        // with the NUL that ends the name, so the value's backslash is a
        // character of its own and continues.
        {"the walk starts at the name", "\x81=\\\nb = c\n", P("\x81", "b = c"),
         1},
        {"a pair ending in a backslash, then a backslash", "x = a\x81\\\\\nb\n",
         P("x", "a\x81\\b"), 1},
    };
    params_test::RunCases(rows);
}

TEST_F(CodePage, ShiftJis) {
    ASSERT_EQ(params_set_codepage(932), 1);
    const Case rows[] = {
        {"0x81 is a lead byte", "x = \x81\\\n", P("x", "\x81\\"), 1},
        {"0x9F is a lead byte", "x = \x9f\\\n", P("x", "\x9f\\"), 1},
        {"0xE0 is a lead byte", "x = \xe0\\\n", P("x", "\xe0\\"), 1},
        {"0xFC is a lead byte", "x = \xfc\\\n", P("x", "\xfc\\"), 1},
        {"0xA0 is not", "x = \xa0\\\nb\n",
         P("x", "\xa0"
                "b"),
         1},
        {"0xFD is not", "x = \xfd\\\nb\n",
         P("x", "\xfd"
                "b"),
         1},
        {"a katakana pair then a real backslash",
         "[\x83"
         "A\\\nB]\n",
         S("\x83"
           "AB"),
         1},
    };
    params_test::RunCases(rows);
    ASSERT_EQ(params_set_codepage(0), 1);
    params_test::RunCase({"back to single-byte", "x = \x81\\\nb\n",
                          P("x", "\x81"
                                 "b"),
                          1});
}

TEST_F(CodePage, Gbk) {
    ASSERT_EQ(params_set_codepage(936), 1);
    const Case rows[] = {
        {"0xA0 is a lead byte", "x = \xa0\\\n", P("x", "\xa0\\"), 1},
        {"0xFE is a lead byte", "x = \xfe\\\n", P("x", "\xfe\\"), 1},
        {"0xFF is not", "x = \xff\\\nb\n",
         P("x", "\xff"
                "b"),
         1},
    };
    params_test::RunCases(rows);
    params_set_codepage(0);
}

} // namespace
