// SPDX-License-Identifier: MIT
// Each rule of the lint through params_lint() on small inputs: where it
// fires, with its exact level, place and text, and where it must not; and
// the rule table itself.
#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../tools/params/schema_rules.h"
#include "params/lint.h"
#include "support/lint_run.h"
#include "support/table_rows.h"

namespace {

using namespace std::string_literals;
using params_test::LintRun;
using params_test::LintText;

// The findings of `rule`, each as the command's text format writes it.
std::vector<std::string> FindingsOf(const LintRun &run, std::string_view rule) {
    // run.rules and run.lines are parallel: entry i of both belongs to the same finding. The order
    // of the run is kept, so the cases also check the order of findings.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < run.lines.size(); ++i)
        if (run.rules[i] == rule)
            lines.push_back(run.lines[i]);
    return lines;
}

struct RuleCase {
    const char *name;
    // A view is enough here, as the tables fill it from string literals, which live as long as the
    // program.
    std::string_view rule;
    // A std::string rather than a character pointer, so that inputs with NUL bytes keep their full
    // length; those literals carry the s suffix.
    std::string input;
    // In the order they are reported. An empty list makes this a case in which the rule must stay
    // quiet; EveryRuleHasACaseFiringAndOneNot sorts the cases by that.
    std::vector<std::string> expected; // for "t.conf"
};

// Names the case in test names and failure messages.
void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.name; }

class RuleTest : public testing::TestWithParam<RuleCase> {};

// Just the findings of the case's own rule are compared, so an input may set off other rules as
// well without being listed here.
TEST_P(RuleTest, FiresExactlyWhereExpected) {
    const RuleCase &c = GetParam();
    // LintText() has to run rules that are off by default too: the ParameterBeforeHeader case
    // expects a finding from such a rule.
    const LintRun run = LintText(c.input);
    ASSERT_EQ(run.status, PARAMS_LINT_DONE);
    EXPECT_EQ(FindingsOf(run, c.rule), c.expected);
}

const RuleCase kParserMessageCases[] = {
    {"EmptySectionName",
     "empty-section-name",
     "[a]\n[ ]\nx = 1\n",
     {"t.conf:2:1: error: empty section name; the parse stops here "
      "[empty-section-name]"}},
    {"SectionNamed", "empty-section-name", "[a]\n[ b ]\n", {}},
    {"HeaderCutByNewline",
     "header-cut-by-newline",
     "[a]\n  [cut\nx = 1\n",
     {"t.conf:2:3: error: header \"[cut\" has no \"]\" before the line ends; "
      "the parse stops here [header-cut-by-newline]"}},
    {"HeaderContinued", "header-cut-by-newline", "[a \\\n  b]\n", {}},
    {"HeaderCutByEof",
     "header-cut-by-eof",
     "[a]\n[cut",
     {"t.conf:2:1: error: header \"[cut\" has no \"]\" before the end of the "
      "file or a NUL byte; the parse stops here [header-cut-by-eof]"}},
    {"HeaderCutByNul",
     "header-cut-by-eof",
     "[cu\0t]\n"s,
     {"t.conf:1:1: error: header \"[cu\" has no \"]\" before the end of the "
      "file or a NUL byte; the parse stops here [header-cut-by-eof]"}},
    {"HeaderClosedAtEof", "header-cut-by-eof", "[a]", {}},
    {"EmptyParameterName",
     "empty-parameter-name",
     "[a]\n = v\n",
     {"t.conf:2:2: error: line starts with \"=\": the parameter has no name; "
      "the parse stops here [empty-parameter-name]"}},
    {"ValueStartingWithEquals", "empty-parameter-name", "x == v\n", {}},
    {"LineWithoutEquals",
     "line-without-equals",
     "[a]\n  oops  \n",
     {"t.conf:2:3: warning: line without \"=\" is ignored: \"oops\" "
      "[line-without-equals]"}},
    {"CommentsAndEmptyLines",
     "line-without-equals",
     "# oops\n  ; oops\n\n \t\n",
     {}},
    {"BlankCrLine",
     "blank-cr-line",
     "[a]\r\n\r\nx = 1\r\n  \r\n",
     {"t.conf:2:1: warning: line holding only a carriage return is ignored "
      "as a line without \"=\" [blank-cr-line]",
      "t.conf:4:3: warning: line holding only a carriage return is ignored "
      "as a line without \"=\" [blank-cr-line]"}},
    {"CrLfLinesWithText", "blank-cr-line", "[a]\r\nx = 1\r\noops\r\n", {}},
    {"BlankCrLineIsNoLineWithoutEquals",
     "line-without-equals",
     "[a]\r\n\r\n",
     {}},
    {"EofInName",
     "eof-in-name",
     "[a]\nname",
     {"t.conf:2:1: warning: \"name\" is cut off by the end of the file or a "
      "NUL byte before any \"=\", and ignored [eof-in-name]"}},
    {"NulInName",
     "eof-in-name",
     "na\0me = 1\n"s,
     {"t.conf:1:1: warning: \"na\" is cut off by the end of the file or a "
      "NUL byte before any \"=\", and ignored [eof-in-name]"}},
    {"ValueAtEof", "eof-in-name", "[a]\nx = 1", {}},
};
// The tables share one fixture and one test body; the first argument keeps their test names apart,
// so a case name needs to be unique just within its table.
INSTANTIATE_TEST_SUITE_P(ParserMessages, RuleTest,
                         testing::ValuesIn(kParserMessageCases),
                         [](const auto &info) { return info.param.name; });

const RuleCase kItemCases[] = {
    {"DuplicateSection",
     "duplicate-section",
     "[a]\n[b]\n[ a ]\n",
     {"t.conf:3:1: warning: section \"a\" already has a header in this file, "
      "at line 1; both are read as one section [duplicate-section]"}},
    {"SectionsDiffering", "duplicate-section", "[a]\n[b]\n[A]\n[a b]\n", {}},
    {"DuplicateName",
     "duplicate-name",
     "[a]\nx = 1\n  x=2\n",
     {"t.conf:2:1: warning: \"x\" is set again in section \"a\" at line 3; "
      "that value overrides this one [duplicate-name]"}},
    {"DuplicateNameAcrossHeaders",
     "duplicate-name",
     "[a]\nx = 1\n[b]\nx = 2\n[a]\nx = 3\nx = 4\n",
     {"t.conf:2:1: warning: \"x\" is set again in section \"a\" at line 7; "
      "that value overrides this one [duplicate-name]",
      "t.conf:6:1: warning: \"x\" is set again in section \"a\" at line 7; "
      "that value overrides this one [duplicate-name]"}},
    {"DuplicateNamesInterleaved",
     "duplicate-name",
     "[a]\nx = 1\ny = 1\n[b]\nx = 1\n[a]\ny = 2\nx = 2\n",
     {"t.conf:2:1: warning: \"x\" is set again in section \"a\" at line 8; "
      "that value overrides this one [duplicate-name]",
      "t.conf:3:1: warning: \"y\" is set again in section \"a\" at line 7; "
      "that value overrides this one [duplicate-name]"}},
    {"DuplicateNameBlanksFolded",
     "duplicate-name",
     "[a  b]\nx  y = 1\n[a b]\nx\ty = 2\n",
     {"t.conf:2:1: warning: \"x y\" is set again in section \"a b\" at line "
      "4; that value overrides this one [duplicate-name]"}},
    {"DuplicateNameBeforeHeader",
     "duplicate-name",
     "x = 1\nx = 2\n[a]\n",
     {"t.conf:1:1: warning: \"x\" is set again before any section header at "
      "line 2; that value overrides this one [duplicate-name]"}},
    {"NamesInOtherSections",
     "duplicate-name",
     "x = 0\n[a]\nx = 1\nX = 1\n[b]\nx = 2\n",
     {}},
    {"IncludesRepeated",
     "duplicate-name",
     "[a]\ninclude = x.conf\ninclude = x.conf\n",
     {}},
    {"ParameterBeforeHeader",
     "parameter-before-header",
     "# c\n x = 1\n[a]\ny = 2\n",
     {"t.conf:2:2: warning: parameter \"x\" comes before any section header "
      "[parameter-before-header]"}},
    {"ParametersInSections", "parameter-before-header", "[a]\nx = 1\n", {}},
    {"IncludeBeforeHeader",
     "parameter-before-header",
     "include = none.conf\n[a]\n",
     {}},
};
INSTANTIATE_TEST_SUITE_P(Items, RuleTest, testing::ValuesIn(kItemCases),
                         [](const auto &info) { return info.param.name; });

// A section of more names than are looked through one by one (they are
// indexed then), reopened after another header: each repeat is found,
// against the last setting, and the other section's name is its own.
TEST(ManyNames, RepeatsInALargeReopenedSectionAreFound) {
    std::string text = "[a]\n";  // line 1
    for (int i = 0; i < 70; ++i) // lines 2..71
        text += "n" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    text += "[b]\nn5 = x\n[a]\nn69 = y\nn0 = y\nn35 = y\n"; // lines 72..77
    const LintRun run = LintText(text);
    ASSERT_EQ(run.status, PARAMS_LINT_DONE);
    const auto line = [](int at, const char *name, int winner) {
        return "t.conf:" + std::to_string(at) + ":1: warning: \"" + name +
               "\" is set again in section \"a\" at line " +
               std::to_string(winner) +
               "; that value overrides this one [duplicate-name]";
    };
    // The findings are ordered by the overridden line, not by the line that wins, so n0 comes
    // first although n69 is set again before it. No entry for n5 means that the setting in [b] was
    // not taken for one in [a].
    EXPECT_EQ(FindingsOf(run, "duplicate-name"),
              (std::vector<std::string>{line(2, "n0", 76), line(37, "n35", 77),
                                        line(71, "n69", 75)}));
}

// Thousands of sections, so that their table grows many times over, then
// three of them reopened, the first, one in the middle and the last: each
// header is found against the first, and each name set again against the
// value that wins, whatever the table did between.
TEST(ManySections, ReopenedOnesAreFoundAfterTheTableGrew) {
    constexpr int kSections = 5000;
    std::string text;
    for (int i = 0; i < kSections; ++i) // header at line 2i+1, p at 2i+2
        text += "[s" + std::to_string(i) + "]\np = " + std::to_string(i) + "\n";
    std::vector<std::string> sections, names;
    // The number of the last line written so far, 10000 at this point; the loop below moves it on
    // with the text.
    int line = 2 * kSections;
    for (const int reopened : {0, kSections / 2, kSections - 1}) {
        const std::string name = "s" + std::to_string(reopened);
        text += "[" + name + "]\np = again\n";
        line += 2;
        sections.push_back("t.conf:" + std::to_string(line - 1) +
                           ":1: warning: section \"" + name +
                           "\" already has a header in this file, at line " +
                           std::to_string(2 * reopened + 1) +
                           "; both are read as one section "
                           "[duplicate-section]");
        names.push_back("t.conf:" + std::to_string(2 * reopened + 2) +
                        ":1: warning: \"p\" is set again in section \"" + name +
                        "\" at line " + std::to_string(line) +
                        "; that value overrides this one [duplicate-name]");
    }
    const LintRun run = LintText(text);
    ASSERT_EQ(run.status, PARAMS_LINT_DONE);
    EXPECT_EQ(FindingsOf(run, "duplicate-section"), sections);
    EXPECT_EQ(FindingsOf(run, "duplicate-name"), names);
}

// The column is where the trouble starts, not where the item does: "[a  b]" is reported at 3, the
// first of the folded blanks, and "x = a \" at 7, the backslash. A byte-order mark at the start
// takes no column, so "[a] x" gives 5 with or without it. A header ends at its first "]", which
// makes "d]" the ignored text of "[c]d]". Blanks that arise from joining continued lines are not
// held against a name, and a backslash still continues the line when blanks or a carriage return
// follow it.
const RuleCase kItemTextCases[] = {
    {"SectionNameTwoBlanks",
     "name-blanks-changed",
     "[a  b]\n",
     {"t.conf:1:3: warning: section name \"a  b\" is read as \"a b\" "
      "[name-blanks-changed]"}},
    {"SectionNameTab",
     "name-blanks-changed",
     "[ a\tb ]\n",
     {"t.conf:1:4: warning: section name \"a\\tb\" is read as \"a b\" "
      "[name-blanks-changed]"}},
    {"ParameterNameBlanks",
     "name-blanks-changed",
     "  log   level = 3\nx\ty = 1\n",
     {"t.conf:1:6: warning: parameter name \"log   level\" is read as "
      "\"log level\" [name-blanks-changed]",
      "t.conf:2:2: warning: parameter name \"x\\ty\" is read as \"x y\" "
      "[name-blanks-changed]"}},
    {"NameBlanksAroundOnly",
     "name-blanks-changed",
     "[  a b  ]\n \t x y \t = v  w\n",
     {}},
    {"NameContinuedWithFoldedBlanks",
     "name-blanks-changed",
     "[a \\\n  b  c]\n",
     {"t.conf:2:4: warning: section name \"a b  c\" is read as \"a b c\" "
      "[name-blanks-changed]"}},
    {"NameContinued",
     "name-blanks-changed",
     "[abc \\\n   def]\nlong \\\n   name = 1\n",
     {}},
    {"TextAfterHeader",
     "text-after-header",
     "[a] junk\n[b]\t; note  \r\n[c]d]\n",
     {"t.conf:1:5: warning: text after \"]\" is ignored: \"junk\" "
      "[text-after-header]",
      "t.conf:2:5: warning: text after \"]\" is ignored: \"; note\" "
      "[text-after-header]",
      "t.conf:3:4: warning: text after \"]\" is ignored: \"d]\" "
      "[text-after-header]"}},
    {"TextAfterHeaderAfterBom",
     "text-after-header",
     "\xEF\xBB\xBF[a] x\n",
     {"t.conf:1:5: warning: text after \"]\" is ignored: \"x\" "
      "[text-after-header]"}},
    {"HeaderWithBlanksAndCr", "text-after-header", "[a]  \t\r\n[b]", {}},
    {"ContinuedIntoHeader",
     "continuation-swallows-line",
     "x = a \\\n[b]\n",
     {"t.conf:1:7: warning: the backslash continues parameter \"x\" into a "
      "line that looks like a section header (line 2) "
      "[continuation-swallows-line]"}},
    {"ContinuedIntoComment",
     "continuation-swallows-line",
     "[s]\nx = a\\ \n  # c\n",
     {"t.conf:2:6: warning: the backslash continues parameter \"x\" into a "
      "comment line (line 3) [continuation-swallows-line]"}},
    {"ContinuedIntoEmptyLine",
     "continuation-swallows-line",
     "x = a \\\r\n\r\ny = 1\r\n",
     {"t.conf:1:7: warning: the backslash continues parameter \"x\" into an "
      "empty line (line 2) [continuation-swallows-line]"}},
    {"HeaderContinuedIntoComment",
     "continuation-swallows-line",
     "[a \\\n ;b]\n",
     {"t.conf:1:4: warning: the backslash continues the header into a "
      "comment line (line 2) [continuation-swallows-line]"}},
    {"SecondContinuation",
     "continuation-swallows-line",
     "x = a \\\n b \\\n;c\n",
     {"t.conf:2:4: warning: the backslash continues parameter \"x\" into a "
      "comment line (line 3) [continuation-swallows-line]"}},
    {"ContinuedIntoText",
     "continuation-swallows-line",
     "x = a \\\n  b\n[s \\\n t]\n",
     {}},
    {"ContinuedIntoEndOfFile", "continuation-swallows-line", "x = a \\\n", {}},
    {"CommentsNeverContinue",
     "continuation-swallows-line",
     "# c \\\n[b]\n",
     {}},
};
INSTANTIATE_TEST_SUITE_P(ItemTexts, RuleTest, testing::ValuesIn(kItemTextCases),
                         [](const auto &info) { return info.param.name; });

// What a NUL does depends on where it stands. In NulInValue the first one, at column 6, ends the
// item; the second then stands where a new line would begin and ends the parse, leaving "y = 2"
// and "z = 3" with their newlines, 12 bytes. In NulEndingTheParse the 5 bytes left include another
// NUL, which gets no finding of its own. Line ends of equal number are judged by the kind that
// comes first. Carriage returns without a line feed give one finding at the first of them, with
// the count; in "\r\r\n" that is the first one alone.
const RuleCase kByteCases[] = {
    {"NulInValue",
     "nul-byte",
     "[a]\nx = 1\0\0y = 2\nz = 3\n"s,
     {"t.conf:2:6: warning: NUL byte: the parser ends the item here and "
      "reads on after it as from a new line [nul-byte]",
      "t.conf:2:7: warning: NUL byte: the parse ends here, and the remaining "
      "12 bytes of the file are not read [nul-byte]"}},
    {"NulEndingTheParse",
     "nul-byte",
     "[a]\n\0x=1\n\0"s,
     {"t.conf:2:1: warning: NUL byte: the parse ends here, and the remaining "
      "5 bytes of the file are not read [nul-byte]"}},
    {"NulAtTheEnd",
     "nul-byte",
     "[a]\0"s,
     {"t.conf:1:4: warning: NUL byte: the parser ends the item here and "
      "reads on after it as from a new line [nul-byte]"}},
    {"NoNul", "nul-byte", "[a]\nx = 0\n", {}},
    {"BomMidFile",
     "bom-mid-file",
     "[a]\nx = \xEF\xBB\xBF\n",
     {"t.conf:2:5: warning: byte-order mark (EF BB BF) not at the start of "
      "the file: it is read as ordinary text [bom-mid-file]"}},
    {"BomAtStart", "bom-mid-file", "\xEF\xBB\xBF[a]\n", {}},
    {"MixedLineEndingsLfRarer",
     "mixed-line-endings",
     "[a]\r\nx = 1\r\ny = 2\n",
     {"t.conf:3:6: warning: this line ends in LF, while 2 of the file's 3 "
      "line ends are CR LF [mixed-line-endings]"}},
    {"MixedLineEndingsCrlfRarer",
     "mixed-line-endings",
     "[a]\nx = 1\r\ny = 2\n",
     {"t.conf:2:6: warning: this line ends in CR LF, while 2 of the file's 3 "
      "line ends are LF [mixed-line-endings]"}},
    {"MixedLineEndingsOneOfEach",
     "mixed-line-endings",
     "[a]\r\nx = 1\n",
     {"t.conf:2:6: warning: this line ends in LF, while 1 of the file's 2 "
      "line ends is CR LF [mixed-line-endings]"}},
    {"OneKindOfLineEnd", "mixed-line-endings", "[a]\r\nx = 1\r\n", {}},
    {"CrLineEndings",
     "cr-line-endings",
     "[a]\rx = 1\r",
     {"t.conf:1:4: warning: carriage return without a line feed, which ends "
      "no line for the parser (2 in this file) [cr-line-endings]"}},
    {"CrBeforeCrLf",
     "cr-line-endings",
     "x = 1\r\r\n",
     {"t.conf:1:6: warning: carriage return without a line feed, which ends "
      "no line for the parser (1 in this file) [cr-line-endings]"}},
    {"CrLfOnly", "cr-line-endings", "[a]\r\nx = 1\r\n", {}},
};
INSTANTIATE_TEST_SUITE_P(Bytes, RuleTest, testing::ValuesIn(kByteCases),
                         [](const auto &info) { return info.param.name; });

// ---- The table --------------------------------------------------------

// Lowercase words joined by single hyphens.
bool IsKebabCase(std::string_view name) {
    // True while the previous character was a letter. Starting with false rejects a leading hyphen
    // by the same test that rejects a double one.
    bool after_letter = false;
    for (const char c : name) {
        if (c == '-' && !after_letter)
            return false;
        if (c != '-' && (c < 'a' || c > 'z'))
            return false;
        after_letter = c != '-';
    }
    // False after a trailing hyphen, as in "a-", and for an empty name, for which the loop did not
    // run.
    return after_letter;
}

TEST(RuleTable, NamesAreUniqueAndKebabCaseAndFoundByName) {
    std::size_t count = 0;
    const params_lint_rule *rules = params_lint_rules(&count);
    // Without this the loop would pass on an empty table without checking a thing.
    ASSERT_GT(count, 0u);
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rules[i].name);
        // insert() reports false in .second when the name is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(seen.insert(rules[i].name).second);
        EXPECT_TRUE(IsKebabCase(rules[i].name));
        // Compares addresses: the lookup has to return the table's own entry, not an equal copy.
        EXPECT_EQ(params_lint_rule_named(rules[i].name), &rules[i]);
        // The view makes this a comparison of characters; two plain pointers would be compared by
        // address.
        EXPECT_NE(std::string_view(rules[i].summary), "");
    }
    EXPECT_EQ(params_lint_rule_named("no-such-rule"), nullptr);
    // A null name is answered like an unknown one, so callers may pass it without a check of their
    // own.
    EXPECT_EQ(params_lint_rule_named(nullptr), nullptr);
    EXPECT_STREQ(params_lint_level_name(PARAMS_LINT_ERROR), "error");
    EXPECT_STREQ(params_lint_level_name(PARAMS_LINT_WARNING), "warning");
}

// Both sides of the comparison are true or false, so it holds for a rule that is on and has
// another name, or is off and has this one. A further rule that is off by default fails here until
// this test knows of it.
TEST(RuleTable, OnlyParameterBeforeHeaderIsOffByDefault) {
    std::size_t count = 0;
    const params_lint_rule *rules = params_lint_rules(&count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(rules[i].on_by_default != 0,
                  std::string_view(rules[i].name) != "parameter-before-header")
            << rules[i].name;
}

// Every rule of the table has a case where it fires and one where it does
// not, here or, for those that need files, an allocator or a message of
// their own, in lint_inputs_test.cpp.
TEST(RuleTable, EveryRuleHasACaseFiringAndOneNot) {
    // These names are skipped below, so nothing in this test notices if their cases disappear from
    // the other test file.
    const std::set<std::string_view> elsewhere = {
        "cannot-open", "out-of-memory", "parser-message",
        "include-not-followed"};
    std::set<std::string_view> fires, quiet;
    // Sorts a table's cases by whether they expect findings. It is generic because the tables are
    // arrays of different lengths. The tables themselves are read here, not test results, so a new
    // table has to be passed to it as well for its cases to count.
    const auto note = [&](const auto &cases) {
        for (const RuleCase &c : cases)
            (c.expected.empty() ? quiet : fires).insert(c.rule);
    };
    note(kParserMessageCases);
    note(kItemCases);
    note(kItemTextCases);
    note(kByteCases);
    std::size_t count = 0;
    const params_lint_rule *rules = params_lint_rules(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = rules[i].name;
        if (elsewhere.count(name) != 0)
            continue;
        // A set holds a name at most once, so 1 means "at least one case" however many there are.
        EXPECT_EQ(fires.count(name), 1u) << name << " never fires";
        EXPECT_EQ(quiet.count(name), 1u) << name << " has no quiet case";
    }
}

// ---- The documentation ------------------------------------------------

struct DocumentedRule {
    std::string name;
    std::string level;
    bool on;
};

// Each line of `path` that `row` reads as a rule's row.
std::vector<DocumentedRule> RowsOf(const std::string &path,
                                   bool (*row)(const std::string &line,
                                               DocumentedRule *rule)) {
    std::ifstream in(path);
    // Not an ASSERT, which cannot be used in a function that returns a value. A file that did not
    // open gives no rows, and the size check in ExpectTheTable() then stops the test.
    EXPECT_TRUE(in) << path;
    std::vector<DocumentedRule> rows;
    std::string line;
    // Reused from line to line: a row function fills in the whole struct before it returns true,
    // so nothing of an earlier row is carried into the list.
    DocumentedRule rule;
    while (std::getline(in, line))
        if (row(line, &rule))
            rows.push_back(rule);
    return rows;
}

// The rows as the table has them, in its order, then the schema's rules
// as the params command adds them (on whenever a schema is given). The
// parser-message rule takes its level from the message, and both pages
// say so in its row.
void ExpectTheTable(const std::vector<DocumentedRule> &rows,
                    const std::string &by_message_level) {
    std::size_t count = 0;
    const params_lint_rule *rules = params_lint_rules(&count);
    // Has to stop the test when it fails, since the loops below index `rows` up to this size. It
    // also catches a documented rule that the tables do not have.
    ASSERT_EQ(rows.size(), count + params_cli::kSchemaRuleCount);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rules[i].name);
        EXPECT_EQ(rows[i].name, rules[i].name);
        EXPECT_EQ(rows[i].on, rules[i].on_by_default != 0);
        // For this rule the documents hold a phrase in place of a level, worded differently in the
        // two, so the caller passes the one to expect.
        if (rows[i].name == "parser-message")
            EXPECT_EQ(rows[i].level, by_message_level);
        else
            EXPECT_EQ(rows[i].level, params_lint_level_name(rules[i].level));
    }
    for (std::size_t i = 0; i < params_cli::kSchemaRuleCount; ++i) {
        const params_cli::SchemaRuleRow &rule = params_cli::kSchemaRules[i];
        SCOPED_TRACE(rule.name);
        // The schema's rules follow the library's, so row count + i belongs to entry i of
        // kSchemaRules.
        EXPECT_EQ(rows[count + i].name, rule.name);
        EXPECT_TRUE(rows[count + i].on);
        EXPECT_EQ(rows[count + i].level, rule.error ? "error" : "warning");
    }
}

TEST(RuleTable, DocsLintRulesListsEveryRuleAsTheTableHasIt) {
    // | `name` | level | on or off | example | message |
    const auto row = [](const std::string &line, DocumentedRule *rule) {
        // Splits the line into its table cells. The size is tested first in the condition below,
        // so the cells used there exist; the test for "on" or "off" drops the heading and rows of
        // other tables.
        const std::vector<std::string> cells = params_test::Cells(line);
        if (cells.size() < 4 ||
            !params_test::IsKebab(params_test::Code(cells[0])) ||
            (cells[2] != "on" && cells[2] != "off"))
            return false;
        *rule = DocumentedRule{params_test::Code(cells[0]), cells[1],
                               cells[2] == "on"};
        return true;
    };
    ExpectTheTable(RowsOf(PARAMS_SOURCE_DIR "/docs/lint-rules.md", row),
                   "error at level 0, else warning");
}

TEST(RuleTable, TheManPageListsEveryRuleAsTheTableHasIt) {
    // name TAB level[ (off)] TAB example, between .TS and .TE
    const auto row = [](const std::string &line, DocumentedRule *rule) {
        const std::vector<std::string> f = params_test::TabFields(line);
        // The name must contain a hyphen, which keeps out rows of other tables that begin with a
        // single plain word. A rule named with one word would be passed over here and show up as a
        // missing row.
        if (f.size() < 3 || !params_test::IsKebab(f[0]) ||
            f[0].find('-') == std::string::npos)
            return false;
        std::string level = f[1];
        // " (off)" is 6 characters long. Asking for more than 6 keeps the subtraction from
        // wrapping around and leaves a level in front of the suffix: "warning (off)" has 13
        // characters and is cut to the 7 of "warning".
        const bool off = level.size() > 6 &&
                         level.compare(level.size() - 6, 6, " (off)") == 0;
        if (off)
            level.resize(level.size() - 6);
        // Tested after the suffix is removed, so that both spellings pass; a row whose second
        // field is something else is not a rule's row.
        if (level != "error" && level != "warning" && level != "by level")
            return false;
        *rule = DocumentedRule{f[0], level, !off};
        return true;
    };
    ExpectTheTable(RowsOf(PARAMS_SOURCE_DIR "/tools/params/params.1", row),
                   "by level");
}

} // namespace
