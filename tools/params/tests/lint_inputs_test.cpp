// SPDX-License-Identifier: MIT
// What the lint reads and how it reports it: includes, files that cannot
// be opened, standard input, memory running out, the rule set, and the
// parser's messages that no rule knows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "checks.h"
#include "format.h"
#include "host/alloc.h"
#include "lint.h"
#include "temp_dir.h"

namespace params_lint {
namespace {

using namespace std::string_literals;
using params_lint_test::TempDir;

// Runs the lint on files in a temporary directory, on bytes, on standard input, on a pipe and with
// a failing allocator, and compares the problem lines and the list of files met. Lines turns a
// report into plain text, and InDir puts the real directory into the expected strings, so the
// tables can be written without knowing it. Two tests change state of the whole process,
// descriptor 0 and the parser's allocator, and must put it back before they end. The message tests
// skip the parser and hand its messages straight to CheckMessages.
RuleSet AllRulesOn() {
    RuleSet rules;
    for (const RuleInfo &r : AllRules())
        rules.Enable(r.name);
    return rules;
}

// Keeps the report's order, so a comparison with the result also checks the order of the problems.
std::vector<std::string> Lines(const LintReport &report) {
    std::vector<std::string> lines;
    for (const Problem &p : report.problems)
        lines.push_back(FormatProblem(p, false));
    return lines;
}

// "DIR/" in `text` as the test directory.
std::string InDir(const TempDir &dir, std::string text) {
    // The path must end in "/", because the four characters it replaces include the slash.
    const std::string path = dir.Path("");
    for (std::size_t at = text.find("DIR/"); at != std::string::npos;
         at = text.find("DIR/", at + path.size()))
        text.replace(at, 4, path);
    return text;
}

std::vector<std::string> InDir(const TempDir &dir,
                               const std::vector<std::string> &texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const std::string &t : texts)
        out.push_back(InDir(dir, t));
    return out;
}

// ---- Includes ---------------------------------------------------------

struct IncludeCase {
    const char *name;
    std::map<std::string, std::string> files; // main.conf is linted
    bool follow_includes;
    std::vector<std::string> expected; // problems, "DIR/" for the directory
    // In the order of first meeting. A file included twice is listed once, and one that could not
    // be opened is listed as well: MissingInclude expects gone.conf here.
    std::vector<std::string> files_met;
};

void PrintTo(const IncludeCase &c, std::ostream *os) { *os << c.name; }

class IncludeTest : public testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeTest, ReportsEachFileUnderItsOwnName) {
    const IncludeCase &c = GetParam();
    const TempDir dir;
    for (const auto &[name, bytes] : c.files)
        dir.Write(name, bytes);
    // The included names are relative, yet they are found beside main.conf: the expected messages
    // show them with the directory in front.
    LintInput in = LintInput::File(dir.Path("main.conf"));
    in.follow_includes = c.follow_includes;
    // With the full rule set, an empty `expected` also says that the rules which are off by
    // default found nothing.
    const LintReport report = Lint(in, AllRulesOn());
    EXPECT_EQ(Lines(report), InDir(dir, c.expected));
    EXPECT_EQ(report.files, InDir(dir, c.files_met));
}

// Problems are grouped by file: "two" in main.conf precedes "three" in sub.conf, although the
// include stands above "two". A loop is reported at the include line that closes it. In
// BytesOfIncludedFile the CR comes after the five bytes "[b] x", hence column 6; the file has one
// CR LF and two LF, of which the last is behind the NUL and still counts, and "z = 2\n" makes the
// 6 unread bytes. A section stays open across an include, so IncludeInsideSection is free of
// problems, while a header repeated in another file is no duplicate.
const IncludeCase kIncludeCases[] = {
    {"ProblemInIncludedFile",
     {{"main.conf", "[a]\ninclude = sub.conf\nx = 1\n"},
      {"sub.conf", "[b]\noops\n"}},
     true,
     {"DIR/sub.conf:2:1: warning: line without \"=\" is ignored: \"oops\" "
      "[line-without-equals]"},
     {"DIR/main.conf", "DIR/sub.conf"}},
    {"ProblemsInFileOrder",
     {{"main.conf", "[a]\none\ninclude = sub.conf\ntwo\n"},
      {"sub.conf", "three\n"}},
     true,
     {"DIR/main.conf:2:1: warning: line without \"=\" is ignored: \"one\" "
      "[line-without-equals]",
      "DIR/main.conf:4:1: warning: line without \"=\" is ignored: \"two\" "
      "[line-without-equals]",
      "DIR/sub.conf:1:1: warning: line without \"=\" is ignored: \"three\" "
      "[line-without-equals]"},
     {"DIR/main.conf", "DIR/sub.conf"}},
    {"IncludeLoop",
     {{"main.conf", "[a]\ninclude = sub.conf\n"},
      {"sub.conf", "[b]\ninclude = main.conf\n"}},
     true,
     {"DIR/sub.conf:2:1: error: include \"DIR/main.conf\" not followed: it "
      "is already open (include loop) [include-not-followed]"},
     {"DIR/main.conf", "DIR/sub.conf"}},
    {"FileIncludingItself",
     {{"main.conf", "[a]\ninclude = main.conf\n"}},
     true,
     {"DIR/main.conf:2:1: error: include \"DIR/main.conf\" not followed: it "
      "is already open (include loop) [include-not-followed]"},
     {"DIR/main.conf"}},
    {"MissingInclude",
     {{"main.conf", "[a]\n  include = gone.conf\n"}},
     true,
     {"DIR/main.conf:2:3: error: include \"DIR/gone.conf\" not followed: "
      "cannot open it: No such file or directory [include-not-followed]"},
     {"DIR/main.conf", "DIR/gone.conf"}},
    {"IncludesNotFollowed",
     {{"main.conf", "[a]\ninclude = gone.conf\n"}},
     false,
     {},
     {"DIR/main.conf"}},
    {"BytesOfIncludedFile",
     {{"main.conf", "[a]\ninclude = sub.conf\n"},
      {"sub.conf", "[b] x\r\ny = 1\n\0z = 2\n"s}},
     true,
     {"DIR/sub.conf:1:5: warning: text after \"]\" is ignored: \"x\" "
      "[text-after-header]",
      "DIR/sub.conf:1:6: warning: this line ends in CR LF, while 2 of the "
      "file's 3 line ends are LF [mixed-line-endings]",
      "DIR/sub.conf:3:1: warning: NUL byte: the parse ends here, and the "
      "remaining 6 bytes of the file are not read [nul-byte]"},
     {"DIR/main.conf", "DIR/sub.conf"}},
    {"IncludedTwice",
     {{"main.conf", "[a]\ninclude = sub.conf\ninclude = sub.conf\n"},
      {"sub.conf", "oops\n"}},
     true,
     {"DIR/sub.conf:1:1: warning: line without \"=\" is ignored: \"oops\" "
      "[line-without-equals]"},
     {"DIR/main.conf", "DIR/sub.conf"}},
    {"RepeatsAcrossFiles",
     {{"main.conf", "[a]\nx = 1\ninclude = sub.conf\n"},
      {"sub.conf", "[a]\nx = 2\n"}},
     true,
     {},
     {"DIR/main.conf", "DIR/sub.conf"}},
    {"IncludeInsideSection",
     {{"main.conf", "[a]\ninclude = sub.conf\n"}, {"sub.conf", "x = 1\n"}},
     true,
     {},
     {"DIR/main.conf", "DIR/sub.conf"}},
    {"IncludeBeforeAnyHeader",
     {{"main.conf", "include = sub.conf\n[a]\n"}, {"sub.conf", "x = 1\n"}},
     true,
     {"DIR/sub.conf:1:1: warning: parameter \"x\" comes before any section "
      "header [parameter-before-header]"},
     {"DIR/main.conf", "DIR/sub.conf"}},
};
INSTANTIATE_TEST_SUITE_P(Includes, IncludeTest,
                         testing::ValuesIn(kIncludeCases),
                         [](const auto &info) { return info.param.name; });

// ---- Files that cannot be read, standard input -------------------------

TEST(Inputs, MissingFileIsOneErrorAboutTheWholeFile) {
    const TempDir dir;
    const std::string path = dir.Path("none.conf");
    const LintReport report = Lint(LintInput::File(path), RuleSet());
    EXPECT_EQ(Lines(report),
              std::vector<std::string>{
                  path + ": error: cannot open the file: No such file or "
                         "directory [cannot-open]"});
    // The file counts as met although it could not be opened, which is why the summary says 1 file
    // and not 0.
    EXPECT_EQ(report.files, std::vector<std::string>{path});
    EXPECT_EQ(SummaryLine(report), "1 problem (1 error, 0 warnings) in 1 file");
}

// On Linux a directory can be opened for reading and fails when it is read, so this error may come
// later than a missing file's; the report has the same form for both.
TEST(Inputs, DirectoryIsAFileThatCannotBeOpened) {
    const TempDir dir;
    const LintReport report = Lint(LintInput::File(dir.Path("")), RuleSet());
    EXPECT_EQ(
        Lines(report),
        std::vector<std::string>{
            dir.Path("") +
            ": error: cannot open the file: Is a directory [cannot-open]"});
}

// Replaces standard input with a file for the life of the object.
class StdinFrom {
  public:
    // Keeps a duplicate of the old descriptor 0, then makes 0 refer to the file. The descriptor
    // from open can be closed at once, since 0 holds the file open by itself.
    explicit StdinFrom(const std::string &path) : saved_(dup(STDIN_FILENO)) {
        const int fd = open(path.c_str(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
    ~StdinFrom() {
        // dup2 closes the redirected descriptor 0 as it puts the old one back; after that the
        // duplicate has no more use and is closed, so none is leaked.
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StdinFrom(const StdinFrom &) = delete;
    StdinFrom &operator=(const StdinFrom &) = delete;

  private:
    // The original standard input, owned by this object until its destructor runs.
    int saved_;
};

TEST(Inputs, StandardInputIsReadOnceForTheParseAndTheByteChecks) {
    const TempDir dir;
    // The second header is a matter for the parse and its CR LF one for the byte checks, so both
    // must have seen the input. There is one line end of each kind, and the CR LF is the one
    // reported, at column 4 behind "[a]".
    const std::string path = dir.Write("in.conf", "[a]\n[a]\r\n");
    // Declared after `dir`, so standard input is back in place before the directory object is
    // destroyed.
    const StdinFrom redirect(path);
    const LintReport report = Lint(LintInput::File("-"), RuleSet());
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{
                  "<stdin>:2:1: warning: section \"a\" already has a header "
                  "in this file, at line 1; both are read as one section "
                  "[duplicate-section]",
                  "<stdin>:2:4: warning: this line ends in CR LF, while 1 of "
                  "the file's 2 line ends is LF [mixed-line-endings]"}));
    // Stops the test before problems[0] is read from an empty list.
    ASSERT_FALSE(report.problems.empty());
    ASSERT_TRUE(report.problems[0].related.has_value());
    // The related location uses the same display name as the problem, not the "-" that was passed
    // in.
    EXPECT_EQ(report.problems[0].related->where.file, "<stdin>");
    EXPECT_EQ(report.problems[0].related->where.line, 1u);
    EXPECT_EQ(report.files, std::vector<std::string>{"<stdin>"});
}

// A pipe gives its bytes once: the parse and the byte checks must share
// them (a second read would wait for a writer for ever).
TEST(Inputs, NamedPipeIsReadOnce) {
    const TempDir dir;
    const std::string path = dir.Path("pipe.conf");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a named pipe for writing blocks until a reader opens it, so writing from this thread
    // before calling Lint would hang. The thread uses `path` by reference, which outlives it
    // because of the join below.
    std::thread writer([&] { std::ofstream(path) << "[a]\n[a]\r\n"; });
    const LintReport report = Lint(LintInput::File(path), RuleSet());
    // Joined before the checks: destroying a thread that was not joined ends the program.
    writer.join();
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{
                  path + ":2:1: warning: section \"a\" already has a header "
                         "in this file, at line 1; both are read as one "
                         "section [duplicate-section]",
                  path + ":2:4: warning: this line ends in CR LF, while 1 of "
                         "the file's 2 line ends is LF [mixed-line-endings]"}));
}

// ---- Memory -----------------------------------------------------------

// Fails every allocation from the `fail_from`-th on (counting from 1).
struct FailingAllocator {
    // Shared by Malloc and Realloc, so a growing buffer counts as a further allocation.
    int calls = 0;
    int fail_from;
    static void *Malloc(void *user, std::size_t size) {
        auto *self = static_cast<FailingAllocator *>(user);
        // The count goes up before the comparison. With fail_from 2 the first call gives 1 >= 2,
        // false, and gets memory; the second gives 2 >= 2 and fails, as do those after it.
        return ++self->calls >= self->fail_from ? nullptr : std::malloc(size);
    }
    static void *Realloc(void *user, void *block, std::size_t size) {
        auto *self = static_cast<FailingAllocator *>(user);
        // On failure the old block is left untouched, as with the C function, and the caller still
        // has to free it.
        return ++self->calls >= self->fail_from ? nullptr
                                                : std::realloc(block, size);
    }
    // Not counted and not made to fail, so that blocks obtained before the failure can be given
    // back.
    static void Free(void *, void *block) { std::free(block); }
};

class OutOfMemoryTest : public testing::TestWithParam<int> {};

// The first allocation is the file record (no message), the second the
// line buffer (the parser's own message): either way one problem.
TEST_P(OutOfMemoryTest, IsOneErrorAboutTheWholeFile) {
    // The test parameter becomes fail_from; calls starts at 0.
    FailingAllocator failing{0, GetParam()};
    const params_allocator alloc{FailingAllocator::Malloc,
                                 FailingAllocator::Realloc,
                                 FailingAllocator::Free, &failing};
    ASSERT_EQ(params_set_allocator(&alloc), 1);
    const LintReport report =
        Lint(LintInput::Bytes("[a]\nx = 1\n", "t.conf"), RuleSet());
    // The allocator holds a pointer to the local `failing`, so it must be replaced before the test
    // returns. Doing it ahead of the check also keeps it out of the way when the expected text is
    // compared.
    params_set_allocator(nullptr);
    EXPECT_EQ(Lines(report),
              std::vector<std::string>{"t.conf: error: memory ran out; the "
                                       "parse stops here [out-of-memory]"});
}

INSTANTIATE_TEST_SUITE_P(Allocations, OutOfMemoryTest, testing::Values(1, 2));

// ---- The rule set -----------------------------------------------------

TEST(RuleSet, StartsWithTheRulesThatAreOnByDefault) {
    const RuleSet rules;
    for (const RuleInfo &r : AllRules())
        EXPECT_EQ(rules.IsEnabled(r.name), r.on_by_default) << r.name;
    // These two fixed rules tie the defaults down from outside the table: the loop above would
    // also accept a table with its on_by_default flags flipped.
    EXPECT_FALSE(rules.IsEnabled(rule::kParameterBeforeHeader));
    EXPECT_TRUE(rules.IsEnabled(rule::kDuplicateSection));
}

// Lowercase words joined by single hyphens.
bool IsKebabCase(std::string_view name) {
    // True while the last character was a letter. A hyphen is accepted in that state alone, which
    // refuses "-a" and "a--b"; returning the state at the end refuses "a-" and the empty name.
    bool after_letter = false;
    for (const char c : name) {
        if (c == '-' && !after_letter)
            return false;
        if (c != '-' && (c < 'a' || c > 'z'))
            return false;
        after_letter = c != '-';
    }
    return after_letter;
}

TEST(RuleSet, NamesAreUniqueAndKebabCase) {
    std::set<std::string_view> seen;
    for (const RuleInfo &r : AllRules()) {
        EXPECT_TRUE(seen.insert(r.name).second) << r.name;
        EXPECT_TRUE(IsKebabCase(r.name)) << r.name;
        // Compares addresses, not contents: FindRule must return the entry of the table that
        // AllRules gives, and that table must be the same object on each call.
        EXPECT_EQ(FindRule(r.name), &r);
    }
}

TEST(RuleSet, RefusesUnknownNamesAndSaysWhich) {
    RuleSet rules;
    // The result tells the caller that the name was not known; the rule set must not take it up
    // either, as IsEnabled shows.
    EXPECT_FALSE(rules.Enable("no-such-rule"));
    EXPECT_FALSE(rules.Disable("no-such-rule"));
    EXPECT_FALSE(rules.IsEnabled("no-such-rule"));
    const std::string error = RuleSet::UnknownRuleError("no-such-rule");
    // The message must quote the wrong name and also mention a rule that exists, so the user can
    // see what to write instead.
    EXPECT_NE(error.find("\"no-such-rule\""), std::string::npos) << error;
    EXPECT_NE(error.find("duplicate-section"), std::string::npos) << error;
}

TEST(RuleSet, ReportsOnlyTheEnabledRules) {
    const std::string input = "x = 1\n[a]\n[a]\noops\n";
    RuleSet rules;
    ASSERT_TRUE(rules.Disable(rule::kDuplicateSection));
    EXPECT_EQ(Lines(Lint(LintInput::Bytes(input, "t.conf"), rules)),
              std::vector<std::string>{
                  "t.conf:4:1: warning: line without \"=\" is ignored: "
                  "\"oops\" [line-without-equals]"});
    ASSERT_TRUE(rules.Enable(rule::kParameterBeforeHeader));
    ASSERT_TRUE(rules.Enable(rule::kDuplicateSection));
    EXPECT_EQ(Lint(LintInput::Bytes(input, "t.conf"), rules).problems.size(),
              3u);
}

// ---- Messages that no rule knows --------------------------------------

struct MessageCase {
    const char *name;
    ParseMessage message;
    std::vector<std::string> expected;
};

void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.name; }

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, BecomesTheRuleItStandsFor) {
    std::vector<Problem> problems;
    // The messages are made up here, since some of them are hard or impossible to get from a real
    // parse.
    CheckMessages({GetParam().message}, &problems);
    LintReport report;
    report.problems = problems;
    EXPECT_EQ(Lines(report), GetParam().expected);
}

// For a message that no rule knows, the first number decides: 0 gives an error, 1 a warning. A
// known text goes before it, so CannotOpenInClient is an error despite its 1. The progress note
// and the closing "Failed." summary give no problem, the latter although its number is 0. Final
// line breaks are cut, and from the open failure the reason behind the line break and tab is kept.
// A line of 0 again means the whole file.
const MessageCase kMessageCases[] = {
    {"UnknownStopping",
     {0, "Mystery", "something odd\n", "t.conf", 3, 2},
     {"t.conf:3:2: error: something odd [parser-message]"}},
    {"UnknownNotice",
     {1, "Parameter", "something else\n", "t.conf", 3, 1},
     {"t.conf:3:1: warning: something else [parser-message]"}},
    {"FailedSummary",
     {0, "pm_process", "Failed.  Error returned from params:parse().\n",
      "t.conf", 2, 1},
     {}},
    {"Progress",
     {3, "pm_process", "Processing configuration file \"t.conf\"\n", "t.conf",
      0, 0},
     {}},
    {"CannotOpenInClient",
     {1, "OpenConfFile",
      "Unable to open configuration file \"t.conf\":\n\tPermission denied\n",
      "t.conf", 0, 0},
     {"t.conf: error: cannot open the file: Permission denied [cannot-open]"}},
    {"LineBufferCannotGrow",
     {0, "Section", "Memory re-allocation failure.", "t.conf", 5, 1},
     {"t.conf:5:1: error: memory ran out; the parse stops here "
      "[out-of-memory]"}},
    {"IncludeLimit",
     {0, "Include",
      "Include \"x.conf\" not followed: includes nest deeper than 32 "
      "levels\n",
      "t.conf", 7, 1},
     {"t.conf:7:1: error: include \"x.conf\" not followed: includes nest "
      "deeper than 32 levels [include-not-followed]"}},
};
// The names show up in the test list, so a single message can be run by a filter.
INSTANTIATE_TEST_SUITE_P(Messages, MessageTest,
                         testing::ValuesIn(kMessageCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace params_lint
