// SPDX-License-Identifier: MIT
// The text and SARIF outputs: the problem lines, the summary's wording,
// colour, and every property that SARIF 2.1.0 requires.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "format.h"
#include "lint.h"
#include "present.h"

namespace params_cli {
namespace {

using nlohmann::json;

// Tests the two writers from both ends. The text tests build problems by hand with MakeProblem,
// which fixes the rule name and leaves out a related location, and compare whole strings. The
// SARIF tests run Lint on a small sample, write the report with WriteSarif, parse the result back
// as JSON and look up properties in it. Their expected counts, lines and positions in the result
// list depend on the bytes and the order that SampleReport uses, so a change there has to be
// carried into the tests.
Problem MakeProblem(Severity severity, std::string file, std::size_t line,
                    std::size_t column, std::string text) {
    return Problem{Location{std::move(file), line, column}, severity,
                   std::move(text), "line-without-equals", std::nullopt};
}

// ---- Text -------------------------------------------------------------

struct SummaryCase {
    std::size_t errors;
    std::size_t warnings;
    std::size_t files;
    const char *expected;
};

class SummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, CountsInTheSingularOnlyForOne) {
    const SummaryCase &c = GetParam();
    LintReport report;
    // The summary depends on the severities and on the lengths of the two lists, so the other
    // fields are fillers. Files are counted from report.files and not from the problems: the last
    // row has five problems in 0 files.
    for (std::size_t i = 0; i < c.errors; ++i)
        report.problems.push_back(MakeProblem(Severity::kError, "a", 1, 1, ""));
    for (std::size_t i = 0; i < c.warnings; ++i)
        report.problems.push_back(
            MakeProblem(Severity::kWarning, "a", 1, 1, ""));
    for (std::size_t i = 0; i < c.files; ++i)
        report.files.push_back("f" + std::to_string(i));
    EXPECT_EQ(SummaryLine(report), c.expected);
}

// The counts 0, 1 and more are tried for the nouns, since 0 takes the plural as well: "0
// problems", "1 problem", "2 problems".
INSTANTIATE_TEST_SUITE_P(
    Wording, SummaryTest,
    testing::Values(
        SummaryCase{0, 0, 1, "0 problems (0 errors, 0 warnings) in 1 file"},
        SummaryCase{1, 0, 1, "1 problem (1 error, 0 warnings) in 1 file"},
        SummaryCase{0, 1, 3, "1 problem (0 errors, 1 warning) in 3 files"},
        SummaryCase{1, 1, 2, "2 problems (1 error, 1 warning) in 2 files"},
        SummaryCase{2, 3, 0, "5 problems (2 errors, 3 warnings) in 0 files"}));

struct LineCase {
    const char *name;
    Problem problem;
    bool colour;
    const char *expected;
};

// GoogleTest finds this by argument lookup and prints the case's name when a test fails, in place
// of the struct's raw bytes.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class ProblemLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ProblemLineTest, IsWrittenAsOneLine) {
    EXPECT_EQ(params_tools::FormatDiagnostic(DiagnosticOf(GetParam().problem),
                                             GetParam().colour),
              GetParam().expected);
}

const LineCase kLineCases[] = {
    {"Warning", MakeProblem(Severity::kWarning, "a.conf", 3, 7, "text"), false,
     "a.conf:3:7: warning: text [line-without-equals]"},
    {"Error", MakeProblem(Severity::kError, "a.conf", 1, 1, "text"), false,
     "a.conf:1:1: error: text [line-without-equals]"},
    {"WholeFile", MakeProblem(Severity::kError, "a.conf", 0, 0, "text"), false,
     "a.conf: error: text [line-without-equals]"},
    {"ControlBytes",
     MakeProblem(Severity::kWarning, "a\nb", 2, 1,
                 std::string("x\ty\r\x1b[1m\x7f\0z\xC3\xA9", 13)),
     false,
     "a\\nb:2:1: warning: x\\ty\\r\\x1b[1m\\x7f\\x00z\xC3\xA9 "
     "[line-without-equals]"},
    {"ColourWarning", MakeProblem(Severity::kWarning, "a.conf", 3, 7, "t"),
     true,
     "\x1b[1ma.conf:3:7:\x1b[0m \x1b[1;33mwarning:\x1b[0m t "
     "[line-without-equals]"},
    {"ColourError", MakeProblem(Severity::kError, "a.conf", 3, 7, "t"), true,
     "\x1b[1ma.conf:3:7:\x1b[0m \x1b[1;31merror:\x1b[0m t "
     "[line-without-equals]"},
};
// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ProblemLineTest, testing::ValuesIn(kLineCases),
                         [](const auto &info) { return info.param.name; });

// Whether to colour at all: UseColour, with present.h (tools/common/tests).

TEST(TextOutput, IsTheProblemsThenTheSummary) {
    const LintReport report =
        Lint(LintInput::Bytes("[a]\noops\n[a]\n", "t.conf"), RuleSet());
    std::ostringstream out;
    WriteText(out, report, false);
    EXPECT_EQ(out.str(),
              "t.conf:2:1: warning: line without \"=\" is ignored: \"oops\" "
              "[line-without-equals]\n"
              "t.conf:3:1: warning: section \"a\" already has a header in "
              "this file, at line 1; both are read as one section "
              "[duplicate-section]\n"
              "2 problems (0 errors, 2 warnings) in 1 file\n");
}

// ---- SARIF ------------------------------------------------------------

json SarifOf(const LintReport &report) {
    std::ostringstream out;
    WriteSarif(out, report);
    return json::parse(out.str()); // throws, failing the test, if invalid
}

// The duplicate header (with its related location), a line without "=",
// a name that is no UTF-8, and a file that cannot be opened.
LintReport SampleReport() {
    // The blanks after \xFF also end the hex escape; with the "c" right behind it, the compiler
    // would read a third hex digit. JSON text must be UTF-8, so the parse in SarifOf fails if the
    // writer lets this byte through as it is.
    LintReport report =
        Lint(LintInput::Bytes("[a]\noops\n[a]\n[b\xFF  c]\n", "dir/t.conf"),
             RuleSet());
    // Appended last on purpose: a test below takes the final result to be the one for this file.
    report.Append(Lint(LintInput::File("/nonexistent/x y.conf"), RuleSet()));
    return report;
}

void ExpectPhysicalLocation(const json &location, bool with_region) {
    // Reading a missing key from a const json object is undefined, so the key is checked first. A
    // failed ASSERT leaves this helper and not the test that called it.
    ASSERT_TRUE(location.contains("physicalLocation")) << location;
    const json &physical = location["physicalLocation"];
    ASSERT_TRUE(physical["artifactLocation"]["uri"].is_string()) << physical;
    if (!with_region)
        return;
    // SARIF counts lines and columns from 1, so a 0 meant for "whole file" must not end up in a
    // region.
    EXPECT_GE(physical["region"]["startLine"].get<int>(), 1) << physical;
    EXPECT_GE(physical["region"]["startColumn"].get<int>(), 1) << physical;
}

TEST(Sarif, HasEveryPropertyThatTheFormatRequires) {
    const json log = SarifOf(SampleReport());
    EXPECT_EQ(log["version"], "2.1.0");
    EXPECT_TRUE(log["$schema"].is_string());
    ASSERT_TRUE(log["runs"].is_array());
    ASSERT_EQ(log["runs"].size(), 1u);
    const json &run = log["runs"][0];
    const json &driver = run["tool"]["driver"];
    EXPECT_EQ(driver["name"], "params");
    ASSERT_TRUE(driver["rules"].is_array());
    // The log describes the full rule table, including rules that are off by default and rules
    // without a result here.
    EXPECT_EQ(driver["rules"].size(), AllRules().size());
    for (const json &r : driver["rules"]) {
        EXPECT_TRUE(r["id"].is_string()) << r;
        EXPECT_TRUE(r["shortDescription"]["text"].is_string()) << r;
    }
    ASSERT_TRUE(run["results"].is_array());
    // One result for each of the sample's four faults: the line without "=", the second header,
    // the name and the missing file.
    EXPECT_EQ(run["results"].size(), 4u);
    for (const json &result : run["results"]) {
        EXPECT_TRUE(result["message"]["text"].is_string()) << result;
        // ruleIndex is a position in the driver's rule array, so the entry found there must carry
        // the same id as the result.
        const json &rule = driver["rules"][result["ruleIndex"].get<int>()];
        EXPECT_EQ(result["ruleId"], rule["id"]) << result;
        EXPECT_TRUE(result["level"] == "error" || result["level"] == "warning")
            << result;
        ASSERT_EQ(result["locations"].size(), 1u) << result;
        const bool whole_file = result["ruleId"] == "cannot-open";
        ExpectPhysicalLocation(result["locations"][0], !whole_file);
    }
}

TEST(Sarif, PointsADuplicateSectionAtBothHeaders) {
    const json log = SarifOf(SampleReport());
    // Points into `log`, which has to stay alive as long as the pointer is used.
    const json *duplicate = nullptr;
    for (const json &result : log["runs"][0]["results"])
        if (result["ruleId"] == "duplicate-section")
            duplicate = &result;
    ASSERT_NE(duplicate, nullptr);
    const json &at = (*duplicate)["locations"][0]["physicalLocation"];
    EXPECT_EQ(at["artifactLocation"]["uri"], "dir/t.conf");
    EXPECT_EQ(at["region"]["startLine"], 3);
    EXPECT_EQ(at["region"]["startColumn"], 1);
    EXPECT_EQ((*duplicate)["level"], "warning");
    ASSERT_EQ((*duplicate)["relatedLocations"].size(), 1u);
    const json &first = (*duplicate)["relatedLocations"][0];
    ExpectPhysicalLocation(first, true);
    EXPECT_EQ(first["physicalLocation"]["region"]["startLine"], 1);
    EXPECT_EQ(first["physicalLocation"]["region"]["startColumn"], 1);
    EXPECT_TRUE(first["message"]["text"].is_string());
}

TEST(Sarif, NamesFilesByUriAndKeepsWholeFileProblemsWithoutRegion) {
    const json log = SarifOf(SampleReport());
    const json &results = log["runs"][0]["results"];
    const json &last = results.back();
    EXPECT_EQ(last["ruleId"], "cannot-open");
    EXPECT_EQ(last["level"], "error");
    const json &physical = last["locations"][0]["physicalLocation"];
    // An absolute path becomes a file URI with its blank written as %20, while the relative
    // "dir/t.conf" above stays relative.
    EXPECT_EQ(physical["artifactLocation"]["uri"],
              "file:///nonexistent/x%20y.conf");
    EXPECT_FALSE(physical.contains("region"));
}

TEST(Sarif, AnEmptyReportIsAValidLogWithNoResults) {
    const json log = SarifOf(LintReport{});
    EXPECT_EQ(log["version"], "2.1.0");
    EXPECT_TRUE(log["runs"][0]["results"].is_array());
    // With nothing to report the writer must still give an empty array here, not null.
    EXPECT_TRUE(log["runs"][0]["results"].empty());
}

} // namespace
} // namespace params_cli
