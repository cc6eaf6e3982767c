// SPDX-License-Identifier: MIT
// The one diagnostic form of the tools, its escaping and colour, and the
// parser's faults in the lint's words.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "params/lint.hpp"
#include "parser_diagnostic.h"
#include "present.h"

namespace params_tools {
namespace {

// Checks the diagnostic line byte for byte, first through tables of cases for escaping, formatting
// and colour, then through a temporary file for printing. The later tests run the library's own
// lint on a faulty input and compare its finding, formatted by the same function, with what the
// parser_diagnostic.h helpers build for that fault. A change of wording on one side alone
// therefore fails here. LintOnly and Formatted carry the lint's side of those comparisons.
struct EscapeCase {
    const char *name;
    std::string bytes;
    bool backslashes;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure,
// where it would otherwise dump the struct's raw bytes.
void PrintTo(const EscapeCase &c, std::ostream *os) { *os << c.name; }

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, KeepsTheTextOnOneLineAndTheTerminalStill) {
    EXPECT_EQ(EscapeControls(GetParam().bytes, GetParam().backslashes),
              GetParam().expected);
}

// Cases holding a NUL byte pass an explicit length, because a std::string made from the bare
// literal would stop there. The count must follow the literal: "x\ty\\\n\0\x7f" is 7 bytes. The
// two Backslash cases give the same input with the flag off and on.
const EscapeCase kEscapeCases[] = {
    {"Plain", "a = b", false, "a = b"},
    {"NamedControls", "\t\r\n", false, "\\t\\r\\n"},
    {"OtherControls", std::string("\x1b[1m\x7f\x00\x01\x1f", 8), false,
     "\\x1b[1m\\x7f\\x00\\x01\\x1f"},
    {"NonAsciiAsItIs", "\xC3\xA9\xFF\x80", false, "\xC3\xA9\xFF\x80"},
    {"BackslashKept", "a\\tb", false, "a\\tb"},
    {"BackslashDoubled", "a\\tb", true, "a\\\\tb"},
    {"FieldOfAListing", std::string("x\ty\\\n\0\x7f", 7), true,
     "x\\ty\\\\\\n\\x00\\x7f"},
    {"Empty", "", true, ""},
};
// The name becomes part of the test's name, so it must be unique in the table and hold letters and
// digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Bytes, EscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const auto &info) { return info.param.name; });

struct FormatCase {
    const char *name;
    Diagnostic diagnostic;
    bool colour;
    std::string expected;
};

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, IsOneLine) {
    EXPECT_EQ(FormatDiagnostic(GetParam().diagnostic, GetParam().colour),
              GetParam().expected);
}

// The cases take the optional parts away in turn: rule, then column, then line. The coloured ones
// pin down that each reset comes before the following space, so that text and rule stay unstyled.
const FormatCase kFormatCases[] = {
    {"Everything",
     {"a.conf", 3, 7, Level::kWarning, "text", "rule"},
     false,
     "a.conf:3:7: warning: text [rule]"},
    {"NoRule",
     {"a.conf", 2, 1, Level::kError, "refused", ""},
     false,
     "a.conf:2:1: error: refused"},
    {"LineOnly",
     {"a.conf", 2, 0, Level::kError, "refused", ""},
     false,
     "a.conf:2: error: refused"},
    {"WholeFile",
     {"a.conf", 0, 0, Level::kError, "gone", "cannot-open"},
     false,
     "a.conf: error: gone [cannot-open]"},
    {"Note",
     {"a.conf", 0, 0, Level::kNote, "reading the file", ""},
     false,
     "a.conf: note: reading the file"},
    {"ControlBytesEscaped",
     {"a\nb", 1, 1, Level::kError, std::string("x\ty\x1b\0", 5), "r"},
     false,
     "a\\nb:1:1: error: x\\ty\\x1b\\x00 [r]"},
    {"ColourError",
     {"a.conf", 3, 7, Level::kError, "t", "r"},
     true,
     "\x1b[1ma.conf:3:7:\x1b[0m \x1b[1;31merror:\x1b[0m t [r]"},
    {"ColourWarning",
     {"a.conf", 0, 0, Level::kWarning, "t", ""},
     true,
     "\x1b[1ma.conf:\x1b[0m \x1b[1;33mwarning:\x1b[0m t"},
    {"ColourNote",
     {"a.conf", 1, 0, Level::kNote, "t", ""},
     true,
     "\x1b[1ma.conf:1:\x1b[0m \x1b[1mnote:\x1b[0m t"},
};
INSTANTIATE_TEST_SUITE_P(Diagnostics, FormatTest,
                         testing::ValuesIn(kFormatCases),
                         [](const auto &info) { return info.param.name; });

TEST(PrintDiagnostic, WritesTheLineAndANewline) {
    std::FILE *f = std::tmpfile();
    // Fatal, as each call below needs the stream.
    ASSERT_NE(f, nullptr);
    PrintDiagnostic(f, {"a.conf", 1, 2, Level::kError, "x\ny", "r"});
    // A stream open for update needs a repositioning between writing and reading; this also goes
    // back to the first byte.
    std::rewind(f);
    char buffer[64] = {};
    // The expected line is 28 bytes and up to 63 are read, so surplus output would show as a
    // mismatch. Building the string from `got` keeps a stray NUL visible too.
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buffer, got), "a.conf:1:2: error: x\\ny [r]\n");
}

struct ColourCase {
    const char *mode;
    bool terminal;
    const char *no_color;
    bool expected;
};

class ColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, FollowsTheModeTheTerminalAndNoColor) {
    const ColourCase &c = GetParam();
    EXPECT_EQ(UseColour(c.mode, c.terminal, c.no_color), c.expected);
}

// An empty NO_COLOR behaves like an unset one, and "1" turns colour off under "auto". The "always"
// row has both the terminal and NO_COLOR against it and still gets colour.
INSTANTIATE_TEST_SUITE_P(
    Modes, ColourTest,
    testing::Values(ColourCase{"auto", true, nullptr, true},
                    ColourCase{"auto", true, "", true},
                    ColourCase{"auto", true, "1", false},
                    ColourCase{"auto", false, nullptr, false},
                    ColourCase{"always", false, "1", true},
                    ColourCase{"never", true, nullptr, false}));

// ---- The parser's faults in the lint's words ----------------------------

// The one finding of params::lint for `bytes` named `name`.
params::lint_finding LintOnly(const std::string &bytes, const char *name,
                              std::size_t max_file_size = 0) {
    // The options point into `bytes` and `name` without owning them, so both must outlive the lint
    // call. The length is given separately because the text may contain NUL bytes.
    params_options input{};
    input.text = bytes.data();
    input.length = bytes.size();
    input.name = name;
    input.max_file_size = max_file_size;
    const params::lint_report report = params::lint(input);
    // An ASSERT cannot be used in a function that returns a value, so the check records the
    // failure and the return below guards front() against an empty list.
    EXPECT_EQ(report.findings.size(), 1u);
    return report.findings.empty() ? params::lint_finding{}
                                   : report.findings.front();
}

// Levels other than error are shown as warnings.
std::string Formatted(const params::lint_finding &f) {
    return FormatDiagnostic(
        {f.where.file, f.where.line, f.where.column,
         f.level == params::lint_level::error ? Level::kError : Level::kWarning,
         f.text, f.rule});
}

TEST(NulByteEnded, IsWordedAsTheLintsNulByteFinding) {
    // `unread` counts the bytes after the NUL, so the wording is checked for a single byte and for
    // several.
    for (const std::size_t unread : {1u, 6u}) {
        const params::lint_finding lint =
            LintOnly("[a]\n" + std::string(1, '\0') + std::string(unread, 'x'),
                     "n.conf");
        Diagnostic d = NulByteEnded("n.conf", 2, unread);
        d.column = lint.where.column; // the tool has no column to give
        EXPECT_EQ(FormatDiagnostic(d), Formatted(lint)) << unread;
    }
}

TEST(CannotOpen, IsWordedAsTheLintsCannotOpenFinding) {
    // The directory is missing as well, so opening fails with ENOENT, the error number given to
    // CannotOpen below.
    const std::string missing = "/no/such/dir/x.conf";
    params_options input{};
    input.path = missing.c_str();
    const params::lint_report report = params::lint(input);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(FormatDiagnostic(CannotOpen(missing, ENOENT)),
              Formatted(report.findings.front()));
    // A file called "-" is shown under that name, and the reason is the system's text for EFBIG.
    EXPECT_EQ(FormatDiagnostic(CannotOpen("-", EFBIG)),
              "-: error: cannot open the file: File too large [cannot-open]");
}

TEST(DiagnosticOf, RecordedMessagesReadAsTheLintHasThem) {
    // The second line has no name before its "=", which gives the lint its one finding.
    const std::string bytes = "[a]\n= x\n";
    const params::lint_finding lint = LintOnly(bytes, "m.conf");
    const params::recording r =
        params::record(params::text(bytes, "m.conf"), params::record_options());
    // Messages for which DiagnosticOf returns nothing are passed over, so the comparison also
    // fails if a second message were turned into a diagnostic.
    std::vector<std::string> shown;
    for (const params::recorded_message &m : r.messages)
        if (const auto d = DiagnosticOf(m, r))
            shown.push_back(FormatDiagnostic(*d));
    // The "Failed." summary that follows the error is no finding.
    EXPECT_EQ(shown, std::vector<std::string>{Formatted(lint)});
}

} // namespace
} // namespace params_tools
