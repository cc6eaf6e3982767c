// SPDX-License-Identifier: MIT
// Each rule of the lint on small inputs: where it fires, with its exact
// severity, place and text, and where it must not.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format.h"
#include "lint.h"

namespace params_lint {
namespace {

using namespace std::string_literals;

// Every rule on, so that a row sees its rule whatever the defaults are.
RuleSet AllRulesOn() {
    // Starts from the default set and only adds to it, so no rule is switched off on the way.
    RuleSet rules;
    // Walks the lint's own list of rules, so a rule added there is on in these tests without a
    // change here.
    for (const RuleInfo &r : AllRules())
        rules.Enable(r.name);
    return rules;
}

// The problems of `rule`, each as the text format writes it.
std::vector<std::string> ProblemsOf(const LintReport &report,
                                    std::string_view rule) {
    // Stays empty when the rule reported nothing, which is what the rows with {} expect.
    std::vector<std::string> lines;
    // With every rule on, an input can set off more than the one under test. The TextAfterHeader
    // input has two LF line ends and one CR LF, so it also mixes line endings; the filter keeps
    // that out of the row's result. Matches are kept in report order.
    for (const Problem &p : report.problems)
        if (p.rule == rule)
            lines.push_back(FormatProblem(p, false));
    return lines;
}

// One input and what one rule must say about it. A row speaks for its own rule only; the findings
// of other rules on the same input are not compared.
struct RuleCase {
    // Becomes the last part of the gtest name, so it must consist of letters, digits or
    // underscores and be unique within its table.
    const char *name;
    // A view that owns no characters: it has to refer to text that outlives the tests, as the rule
    // constants do.
    std::string_view rule;
    // A string with its own length, so that an input can hold NUL bytes. Such rows need the s
    // suffix on the literal: without it "[cu\0t]\n" would be cut to "[cu" before the lint saw it.
    std::string input;
    // Complete lines in report order; an empty list means the rule must stay silent. Lines and
    // columns count from 1, a tab takes one column, and a byte-order mark at the start of the file
    // takes none.
    std::vector<std::string> expected; // for "t.conf"
};

// Names the case in test names and failure messages.
void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.name; }

// Holds no state. It lets the four tables below share one test body, each through its own
// instantiation.
class RuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleTest, FiresExactlyWhereExpected) {
    const RuleCase &c = GetParam();
    // The bytes go to the lint directly and no file is written; "t.conf" is just the name that the
    // expected lines begin with.
    const LintReport report =
        Lint(LintInput::Bytes(c.input, "t.conf"), AllRulesOn());
    // Compares whole vectors, so a missing, extra, reordered or differently worded problem fails
    // the row.
    EXPECT_EQ(ProblemsOf(report, c.rule), c.expected);
}

// Errors stop the parse, warnings skip a line and go on. Columns point at the first byte that
// matters, not at the line start: "  [cut" gives column 3, and the second blank line of
// BlankCrLine, "  \r", gives column 3 for its carriage return. The end of the file and a NUL byte
// share a rule and a text, hence the paired rows. A line holding only a carriage return belongs to
// blank-cr-line alone, which BlankCrLineIsNoLineWithoutEquals checks from the other side.
const RuleCase kParserMessageCases[] = {
    {"EmptySectionName",
     rule::kEmptySectionName,
     "[a]\n[ ]\nx = 1\n",
     {"t.conf:2:1: error: empty section name; the parse stops here "
      "[empty-section-name]"}},
    {"SectionNamed", rule::kEmptySectionName, "[a]\n[ b ]\n", {}},
    {"HeaderCutByNewline",
     rule::kHeaderCutByNewline,
     "[a]\n  [cut\nx = 1\n",
     {"t.conf:2:3: error: header \"[cut\" has no \"]\" before the line ends; "
      "the parse stops here [header-cut-by-newline]"}},
    {"HeaderContinued", rule::kHeaderCutByNewline, "[a \\\n  b]\n", {}},
    {"HeaderCutByEof",
     rule::kHeaderCutByEof,
     "[a]\n[cut",
     {"t.conf:2:1: error: header \"[cut\" has no \"]\" before the end of the "
      "file or a NUL byte; the parse stops here [header-cut-by-eof]"}},
    {"HeaderCutByNul",
     rule::kHeaderCutByEof,
     "[cu\0t]\n"s,
     {"t.conf:1:1: error: header \"[cu\" has no \"]\" before the end of the "
      "file or a NUL byte; the parse stops here [header-cut-by-eof]"}},
    {"HeaderClosedAtEof", rule::kHeaderCutByEof, "[a]", {}},
    {"EmptyParameterName",
     rule::kEmptyParameterName,
     "[a]\n = v\n",
     {"t.conf:2:2: error: line starts with \"=\": the parameter has no name; "
      "the parse stops here [empty-parameter-name]"}},
    {"ValueStartingWithEquals", rule::kEmptyParameterName, "x == v\n", {}},
    {"LineWithoutEquals",
     rule::kLineWithoutEquals,
     "[a]\n  oops  \n",
     {"t.conf:2:3: warning: line without \"=\" is ignored: \"oops\" "
      "[line-without-equals]"}},
    {"CommentsAndEmptyLines",
     rule::kLineWithoutEquals,
     "# oops\n  ; oops\n\n \t\n",
     {}},
    {"BlankCrLine",
     rule::kBlankCrLine,
     "[a]\r\n\r\nx = 1\r\n  \r\n",
     {"t.conf:2:1: warning: line holding only a carriage return is ignored "
      "as a line without \"=\" [blank-cr-line]",
      "t.conf:4:3: warning: line holding only a carriage return is ignored "
      "as a line without \"=\" [blank-cr-line]"}},
    {"BlankCrLineIsNoLineWithoutEquals",
     rule::kLineWithoutEquals,
     "[a]\r\n\r\n",
     {}},
    {"EofInName",
     rule::kEofInName,
     "[a]\nname",
     {"t.conf:2:1: warning: \"name\" is cut off by the end of the file or a "
      "NUL byte before any \"=\", and ignored [eof-in-name]"}},
    {"NulInName",
     rule::kEofInName,
     "na\0me = 1\n"s,
     {"t.conf:1:1: warning: \"na\" is cut off by the end of the file or a "
      "NUL byte before any \"=\", and ignored [eof-in-name]"}},
    {"ValueAtEof", rule::kEofInName, "[a]\nx = 1", {}},
};
// The lambda puts the row's name in the test name in place of its index, as in
// ParserMessages/RuleTest.FiresExactlyWhereExpected/SectionNamed.
INSTANTIATE_TEST_SUITE_P(ParserMessages, RuleTest,
                         testing::ValuesIn(kParserMessageCases),
                         [](const auto &info) { return info.param.name; });

const RuleCase kItemCases[] = {
    {"DuplicateSection",
     rule::kDuplicateSection,
     "[a]\n[b]\n[ a ]\n",
     {"t.conf:3:1: warning: section \"a\" already has a header in this file, "
      "at line 1; both are read as one section [duplicate-section]"}},
    {"SectionsDiffering",
     rule::kDuplicateSection,
     "[a]\n[b]\n[A]\n[a b]\n",
     {}},
    {"DuplicateName",
     rule::kDuplicateName,
     "[a]\nx = 1\n  x=2\n",
     {"t.conf:2:1: warning: \"x\" is set again in section \"a\" at line 3; "
      "that value overrides this one [duplicate-name]"}},
    {"DuplicateNameAcrossHeaders",
     rule::kDuplicateName,
     "[a]\nx = 1\n[b]\nx = 2\n[a]\nx = 3\nx = 4\n",
     {"t.conf:2:1: warning: \"x\" is set again in section \"a\" at line 7; "
      "that value overrides this one [duplicate-name]",
      "t.conf:6:1: warning: \"x\" is set again in section \"a\" at line 7; "
      "that value overrides this one [duplicate-name]"}},
    {"DuplicateNameBeforeHeader",
     rule::kDuplicateName,
     "x = 1\nx = 2\n[a]\n",
     {"t.conf:1:1: warning: \"x\" is set again before any section header at "
      "line 2; that value overrides this one [duplicate-name]"}},
    {"NamesInOtherSections",
     rule::kDuplicateName,
     "x = 0\n[a]\nx = 1\nX = 1\n[b]\nx = 2\n",
     {}},
    {"IncludesRepeated",
     rule::kDuplicateName,
     "[a]\ninclude = x.conf\ninclude = x.conf\n",
     {}},
    {"ParameterBeforeHeader",
     rule::kParameterBeforeHeader,
     "# c\n x = 1\n[a]\ny = 2\n",
     {"t.conf:2:2: warning: parameter \"x\" comes before any section header "
      "[parameter-before-header]"}},
    {"ParametersInSections", rule::kParameterBeforeHeader, "[a]\nx = 1\n", {}},
    {"IncludeBeforeHeader",
     rule::kParameterBeforeHeader,
     "include = none.conf\n[a]\n",
     {}},
};
// The prefix keeps this table's tests apart from the others on the same fixture, so row names need
// to be unique within one table only.
INSTANTIATE_TEST_SUITE_P(Items, RuleTest, testing::ValuesIn(kItemCases),
                         [](const auto &info) { return info.param.name; });

// A changed name is reported at its first folded blank: in "  log   level" that is column 6.
// Blanks around a name, or where a continuation joins two lines, do not count, so "[a \\\n  b  c]"
// is reported at 2:4, between "b" and "c". A continuation is reported at its backslash, even with
// blanks or a carriage return after it, and the message names the line swallowed. In
// SecondContinuation that is the second backslash, at 2:4, since the first one leads into plain
// text.
const RuleCase kItemTextCases[] = {
    {"SectionNameTwoBlanks",
     rule::kNameBlanksChanged,
     "[a  b]\n",
     {"t.conf:1:3: warning: section name \"a  b\" is read as \"a b\" "
      "[name-blanks-changed]"}},
    {"SectionNameTab",
     rule::kNameBlanksChanged,
     "[ a\tb ]\n",
     {"t.conf:1:4: warning: section name \"a\\tb\" is read as \"a b\" "
      "[name-blanks-changed]"}},
    {"ParameterNameBlanks",
     rule::kNameBlanksChanged,
     "  log   level = 3\nx\ty = 1\n",
     {"t.conf:1:6: warning: parameter name \"log   level\" is read as "
      "\"log level\" [name-blanks-changed]",
      "t.conf:2:2: warning: parameter name \"x\\ty\" is read as \"x y\" "
      "[name-blanks-changed]"}},
    {"NameBlanksAroundOnly",
     rule::kNameBlanksChanged,
     "[  a b  ]\n \t x y \t = v  w\n",
     {}},
    {"NameContinuedWithFoldedBlanks",
     rule::kNameBlanksChanged,
     "[a \\\n  b  c]\n",
     {"t.conf:2:4: warning: section name \"a b  c\" is read as \"a b c\" "
      "[name-blanks-changed]"}},
    {"NameContinued",
     rule::kNameBlanksChanged,
     "[abc \\\n   def]\nlong \\\n   name = 1\n",
     {}},
    {"TextAfterHeader",
     rule::kTextAfterHeader,
     "[a] junk\n[b]\t; note  \r\n[c]d]\n",
     {"t.conf:1:5: warning: text after \"]\" is ignored: \"junk\" "
      "[text-after-header]",
      "t.conf:2:5: warning: text after \"]\" is ignored: \"; note\" "
      "[text-after-header]",
      "t.conf:3:4: warning: text after \"]\" is ignored: \"d]\" "
      "[text-after-header]"}},
    {"TextAfterHeaderAfterBom",
     rule::kTextAfterHeader,
     "\xEF\xBB\xBF[a] x\n",
     {"t.conf:1:5: warning: text after \"]\" is ignored: \"x\" "
      "[text-after-header]"}},
    {"HeaderWithBlanksAndCr", rule::kTextAfterHeader, "[a]  \t\r\n[b]", {}},
    {"ContinuedIntoHeader",
     rule::kContinuationSwallowsLine,
     "x = a \\\n[b]\n",
     {"t.conf:1:7: warning: the backslash continues parameter \"x\" into a "
      "line that looks like a section header (line 2) "
      "[continuation-swallows-line]"}},
    {"ContinuedIntoComment",
     rule::kContinuationSwallowsLine,
     "[s]\nx = a\\ \n  # c\n",
     {"t.conf:2:6: warning: the backslash continues parameter \"x\" into a "
      "comment line (line 3) [continuation-swallows-line]"}},
    {"ContinuedIntoEmptyLine",
     rule::kContinuationSwallowsLine,
     "x = a \\\r\n\r\ny = 1\r\n",
     {"t.conf:1:7: warning: the backslash continues parameter \"x\" into an "
      "empty line (line 2) [continuation-swallows-line]"}},
    {"HeaderContinuedIntoComment",
     rule::kContinuationSwallowsLine,
     "[a \\\n ;b]\n",
     {"t.conf:1:4: warning: the backslash continues the header into a "
      "comment line (line 2) [continuation-swallows-line]"}},
    {"SecondContinuation",
     rule::kContinuationSwallowsLine,
     "x = a \\\n b \\\n;c\n",
     {"t.conf:2:4: warning: the backslash continues parameter \"x\" into a "
      "comment line (line 3) [continuation-swallows-line]"}},
    {"ContinuedIntoText",
     rule::kContinuationSwallowsLine,
     "x = a \\\n  b\n[s \\\n t]\n",
     {}},
    {"ContinuedIntoEndOfFile",
     rule::kContinuationSwallowsLine,
     "x = a \\\n",
     {}},
    {"CommentsNeverContinue",
     rule::kContinuationSwallowsLine,
     "# c \\\n[b]\n",
     {}},
};
INSTANTIATE_TEST_SUITE_P(ItemTexts, RuleTest, testing::ValuesIn(kItemTextCases),
                         [](const auto &info) { return info.param.name; });

// The first NUL after "x = 1" ends the item; the next one, now at the start of a line, ends the
// parse. The 12 bytes left are "y = 2\n" and "z = 3\n", without the NUL itself. On a tie between
// line endings, the LF is the one reported. Lone carriage returns give one problem at the first of
// them, with their count. In new rows, mind the escapes: an octal digit right after \0, or a hex
// digit right after \xBF, would be read as part of the escape.
const RuleCase kByteCases[] = {
    {"NulInValue",
     rule::kNulByte,
     "[a]\nx = 1\0\0y = 2\nz = 3\n"s,
     {"t.conf:2:6: warning: NUL byte: the parser ends the item here and "
      "reads on after it as from a new line [nul-byte]",
      "t.conf:2:7: warning: NUL byte: the parse ends here, and the remaining "
      "12 bytes of the file are not read [nul-byte]"}},
    {"NulEndingTheParse",
     rule::kNulByte,
     "[a]\n\0x=1\n\0"s,
     {"t.conf:2:1: warning: NUL byte: the parse ends here, and the remaining "
      "5 bytes of the file are not read [nul-byte]"}},
    {"NulAtTheEnd",
     rule::kNulByte,
     "[a]\0"s,
     {"t.conf:1:4: warning: NUL byte: the parser ends the item here and "
      "reads on after it as from a new line [nul-byte]"}},
    {"NoNul", rule::kNulByte, "[a]\nx = 0\n", {}},
    {"BomMidFile",
     rule::kBomMidFile,
     "[a]\nx = \xEF\xBB\xBF\n",
     {"t.conf:2:5: warning: byte-order mark (EF BB BF) not at the start of "
      "the file: it is read as ordinary text [bom-mid-file]"}},
    {"BomAtStart", rule::kBomMidFile, "\xEF\xBB\xBF[a]\n", {}},
    {"MixedLineEndingsLfRarer",
     rule::kMixedLineEndings,
     "[a]\r\nx = 1\r\ny = 2\n",
     {"t.conf:3:6: warning: this line ends in LF, while 2 of the file's 3 "
      "line ends are CR LF [mixed-line-endings]"}},
    {"MixedLineEndingsCrlfRarer",
     rule::kMixedLineEndings,
     "[a]\nx = 1\r\ny = 2\n",
     {"t.conf:2:6: warning: this line ends in CR LF, while 2 of the file's 3 "
      "line ends are LF [mixed-line-endings]"}},
    {"MixedLineEndingsOneOfEach",
     rule::kMixedLineEndings,
     "[a]\r\nx = 1\n",
     {"t.conf:2:6: warning: this line ends in LF, while 1 of the file's 2 "
      "line ends is CR LF [mixed-line-endings]"}},
    {"OneKindOfLineEnd", rule::kMixedLineEndings, "[a]\r\nx = 1\r\n", {}},
    {"CrLineEndings",
     rule::kCrLineEndings,
     "[a]\rx = 1\r",
     {"t.conf:1:4: warning: carriage return without a line feed, which ends "
      "no line for the parser (2 in this file) [cr-line-endings]"}},
    {"CrBeforeCrLf",
     rule::kCrLineEndings,
     "x = 1\r\r\n",
     {"t.conf:1:6: warning: carriage return without a line feed, which ends "
      "no line for the parser (1 in this file) [cr-line-endings]"}},
    {"CrLfOnly", rule::kCrLineEndings, "[a]\r\nx = 1\r\n", {}},
};
// gtest copies the rows of the table, so the tests do not work on the array itself.
INSTANTIATE_TEST_SUITE_P(Bytes, RuleTest, testing::ValuesIn(kByteCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace params_lint
