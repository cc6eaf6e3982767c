// SPDX-License-Identifier: MIT
// What params_lint() reads and how it reports it: includes, files that
// cannot be opened, standard input, memory running out, the rule lists,
// the parser's messages one by one (params_lint_message), and the same
// findings as the params command.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/alloc.h"
#include "params/lint.h"
#include "params/lint.hpp"
#include "params/record.hpp"
#include "support/lint_run.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using params_test::Lint;
using params_test::LintRun;
using params_test::TempDir;

// "DIR/" in `text` as the test directory.
std::string InDir(const TempDir &dir, std::string text) {
    // The token is replaced together with its slash, so this path has to end in a separator;
    // "DIR/main.conf" then becomes the same string as dir / "main.conf".
    const std::string path = dir / "";
    // The search goes on behind the inserted path: if the directory's own path held "DIR/",
    // looking again from the same place would replace it once more and might loop for ever.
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

// The file at `path`, includes followed unless said otherwise.
params_options FileInput(const std::string &path, bool follow = true) {
    params_options input{};
    // The options hold a bare pointer, so the string has to outlive the call that reads them. A
    // temporary such as dir / "" does so when FileInput() stands in the argument list of Lint(),
    // as it lives to the end of that full expression.
    input.path = path.c_str();
    input.ignore_includes = follow ? 0 : 1;
    return input;
}

params_options TextInput(const std::string &text, const char *name) {
    params_options input{};
    input.text = text.data();
    // The length goes along with the pointer, so a NUL byte inside the text does not end the
    // input.
    input.length = text.size();
    input.name = name;
    return input;
}

// ---- Includes ---------------------------------------------------------

struct IncludeCase {
    const char *name;
    std::map<std::string, std::string> files; // main.conf is linted
    bool follow_includes;
    std::vector<std::string> expected; // problems, "DIR/" for the directory
    // In the order the parse first meets them. A file included twice is listed once
    // (IncludedTwice), and one that cannot be opened is listed too (gone.conf in MissingInclude).
    std::vector<std::string> files_met;
};

// GoogleTest finds this function through the type of its argument and uses it in failure messages;
// without it the case would be shown as raw bytes.
void PrintTo(const IncludeCase &c, std::ostream *os) { *os << c.name; }

class IncludeTest : public testing::TestWithParam<IncludeCase> {};

// The case's files are written to a fresh directory and main.conf is linted from there. The
// expected texts can name the directory only as "DIR/", since its path is not known until the test
// runs.
TEST_P(IncludeTest, ReportsEachFileUnderItsOwnName) {
    const IncludeCase &c = GetParam();
    const TempDir dir;
    for (const auto &[name, bytes] : c.files)
        dir.Write(name, bytes);
    const std::string main = dir / "main.conf";
    // With the whole rule list enabled, an empty `expected` means that no rule fired, and
    // IncludeBeforeAnyHeader gets its finding from a rule that is off by default. The vector has a
    // name because Lint() is given just its data().
    const std::vector<const char *> all = params_test::AllRuleNames();
    const LintRun run = Lint(FileInput(main, c.follow_includes), all.data());
    ASSERT_EQ(run.status, PARAMS_LINT_DONE);
    EXPECT_EQ(run.lines, InDir(dir, c.expected));
    EXPECT_EQ(run.files, InDir(dir, c.files_met));
    // The summary counts the files as they were reported: a file that was met but not opened
    // counts as well.
    EXPECT_EQ(run.summary.files, run.files.size());
}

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
// The case's name becomes the last part of the test's name, so it must be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Includes, IncludeTest,
                         testing::ValuesIn(kIncludeCases),
                         [](const auto &info) { return info.param.name; });

// ---- Files that cannot be read, standard input -------------------------

TEST(Inputs, MissingFileIsOneErrorAboutTheWholeFile) {
    const TempDir dir;
    const std::string path = dir / "none.conf";
    const LintRun run = Lint(FileInput(path));
    // The finding has neither line nor column, because no byte of the file was read.
    EXPECT_EQ(run.lines, std::vector<std::string>{
                             path + ": error: cannot open the file: No such "
                                    "file or directory [cannot-open]"});
    EXPECT_EQ(run.codes,
              std::vector<params_message_code>{PARAMS_MSG_CANNOT_OPEN});
    // The path is reported as a file of the run although it was not opened, which is why the
    // summary below counts 1 file.
    EXPECT_EQ(run.files, std::vector<std::string>{path});
    EXPECT_EQ(run.summary.errors, 1u);
    EXPECT_EQ(run.summary.warnings, 0u);
    EXPECT_EQ(run.summary.files, 1u);
    // This is the parse's own result; the lint's status is a separate value, kept in run.status.
    EXPECT_EQ(run.summary.result, PARAMS_CANNOT_OPEN);
}

TEST(Inputs, DirectoryIsAFileThatCannotBeOpened) {
    const TempDir dir;
    const LintRun run = Lint(FileInput(dir / ""));
    // On Linux a directory can be opened for reading and fails at the first read. The expected
    // message is nevertheless the one for a file that cannot be opened, with the reason taken from
    // the read error.
    EXPECT_EQ(run.lines,
              std::vector<std::string>{
                  dir / "" + ": error: cannot open the file: Is a directory "
                             "[cannot-open]"});
}

// Replaces standard input with a file for the life of the object.
class StdinFrom {
  public:
    // The duplicate keeps the original standard input reachable while descriptor 0 refers to
    // something else; the destructor puts it back from there.
    explicit StdinFrom(const std::string &path) : saved_(dup(STDIN_FILENO)) {
        const int fd = open(path.c_str(), O_RDONLY);
        // dup2 closes the old descriptor 0 and makes it refer to the opened file in one step. The
        // extra descriptor can then be closed, since descriptor 0 keeps the file open.
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
    ~StdinFrom() {
        // Restoring has to come before closing: saved_ is the one remaining handle on the original
        // input.
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    // A copy would hold the same saved_, and the second destructor would restore from a descriptor
    // that is already closed.
    StdinFrom(const StdinFrom &) = delete;
    StdinFrom &operator=(const StdinFrom &) = delete;

  private:
    int saved_;
};

TEST(Inputs, StandardInputIsReadOnceForTheParseAndTheByteChecks) {
    const TempDir dir;
    const std::string path = dir.Write("in.conf", "[a]\n[a]\r\n");
    // The object needs a name: as an unnamed temporary it would be destroyed at the end of this
    // statement, and the lint would read the original input.
    const StdinFrom redirect(path);
    const LintRun run = Lint(FileInput("-"));
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  "<stdin>:2:1: warning: section \"a\" already has a header "
                  "in this file, at line 1; both are read as one section "
                  "[duplicate-section]",
                  "<stdin>:2:4: warning: this line ends in CR LF, while 1 of "
                  "the file's 2 line ends is LF [mixed-line-endings]"}));
    ASSERT_FALSE(run.related.empty());
    EXPECT_EQ(run.related[0], "<stdin>:1:1: the first header");
    EXPECT_EQ(run.files, std::vector<std::string>{"<stdin>"});
}

// A pipe gives its bytes once: the parse and the byte checks must share
// them (a second read would wait for a writer for ever).
TEST(Inputs, NamedPipeIsReadOnce) {
    PARAMS_SKIP_ON_WINDOWS("no FIFOs");
    const TempDir dir;
    const std::string path = dir.Fifo("pipe.conf");
    // This check stands before the thread is started: a failed assertion leaves the test at once,
    // and destroying a thread that has not been joined ends the whole program.
    ASSERT_NE(path, "");
    // Opening a FIFO for writing waits until a reader opens it, so on the test's own thread this
    // would block before Lint() is reached. The stream is a temporary, closed at the end of the
    // statement, which gives the reader its end of file.
    std::thread writer([&] { std::ofstream(path) << "[a]\n[a]\r\n"; });
    const LintRun run = Lint(FileInput(path));
    // The thread uses `path` by reference and has to be finished before the test's locals go away.
    writer.join();
    EXPECT_EQ(run.lines,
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
    // Shared by Malloc and Realloc, so the two kinds of call are counted in one sequence. Free
    // does not count.
    int calls = 0;
    int fail_from;
    static void *Malloc(void *user, std::size_t size) {
        auto *self = static_cast<FailingAllocator *>(user);
        // The counter is raised before the comparison: with fail_from 2, call 1 compares 1 >= 2
        // and is served, while call 2 compares 2 >= 2 and fails, as do the calls after it.
        return ++self->calls >= self->fail_from ? nullptr : std::malloc(size);
    }
    static void *Realloc(void *user, void *block, std::size_t size) {
        auto *self = static_cast<FailingAllocator *>(user);
        // A refused call leaves `block` untouched, as std::realloc does on failure, so its owner
        // can still use and free it.
        return ++self->calls >= self->fail_from ? nullptr
                                                : std::realloc(block, size);
    }
    static void Free(void *, void *block) { std::free(block); }
};

class OutOfMemoryTest : public testing::TestWithParam<int> {};

// The first allocation is the file record (no message), the second the
// line buffer (the parser's own message): either way one problem.
TEST_P(OutOfMemoryTest, IsOneErrorAboutTheWholeFile) {
    FailingAllocator failing{0, GetParam()};
    const params_allocator alloc{FailingAllocator::Malloc,
                                 FailingAllocator::Realloc,
                                 FailingAllocator::Free, &failing};
    ASSERT_EQ(params_set_allocator(&alloc), 1);
    const std::string text = "[a]\nx = 1\n";
    const LintRun run = Lint(TextInput(text, "t.conf"));
    // The default allocator is put back before the checks, because the hooks point to `failing`,
    // which ends with this test, and later tests must not run into its refusals.
    params_set_allocator(nullptr);
    // Running out of memory counts as a finding about the input: the lint finishes, and the
    // failure shows in its one line and in summary.result.
    EXPECT_EQ(run.status, PARAMS_LINT_DONE);
    EXPECT_EQ(run.lines,
              std::vector<std::string>{"t.conf: error: memory ran out; the "
                                       "parse stops here [out-of-memory]"});
    EXPECT_EQ(run.summary.result, PARAMS_OUT_OF_MEMORY);
}

INSTANTIATE_TEST_SUITE_P(Allocations, OutOfMemoryTest, testing::Values(1, 2));

// ---- The rule lists ---------------------------------------------------

TEST(RuleLists, ChangeTheDefaultsDisableAfterEnable) {
    const std::string text = "x = 1\n[a]\n[a]\noops\n";
    const char *const off[] = {"duplicate-section", nullptr};
    EXPECT_EQ(Lint(TextInput(text, "t.conf"), nullptr, off).lines,
              std::vector<std::string>{
                  "t.conf:4:1: warning: line without \"=\" is ignored: "
                  "\"oops\" [line-without-equals]"});
    // Naming duplicate-section, which is on anyway, does no harm. The list adds to the defaults
    // and does not replace them: line-without-equals still fires below without being named.
    const char *const on[] = {"parameter-before-header", "duplicate-section",
                              nullptr};
    const LintRun run = Lint(TextInput(text, "t.conf"), on);
    EXPECT_EQ(run.rules, (std::vector<std::string>{"parameter-before-header",
                                                   "duplicate-section",
                                                   "line-without-equals"}));
    EXPECT_EQ(run.summary.warnings, 3u);
    // A rule named in both lists stays off, so of the three findings the one for duplicate-section
    // is missing.
    EXPECT_EQ(Lint(TextInput(text, "t.conf"), on, off).rules.size(), 2u);
}

TEST(RuleLists, AnUnknownNameRunsNothingAndIsNamed) {
    const std::string text = "oops\n";
    // The first name is a known one, so the test also shows that a list is refused as a whole and
    // not applied up to the wrong entry.
    const char *const bad[] = {"duplicate-section", "no-such-rule", nullptr};
    for (const bool in_enable : {true, false}) {
        const LintRun run = in_enable
                                ? Lint(TextInput(text, "t.conf"), bad)
                                : Lint(TextInput(text, "t.conf"), nullptr, bad);
        EXPECT_EQ(run.status, PARAMS_LINT_UNKNOWN_RULE);
        // Both sides are character pointers, so this compares addresses: the summary hands back
        // the caller's own pointer, which is valid for as long as the caller's string is.
        EXPECT_EQ(run.summary.unknown_rule, bad[1]);
        EXPECT_TRUE(run.lines.empty());
        // The names are checked before the input is looked at, so not even the file is reported.
        EXPECT_TRUE(run.files.empty());
    }
}

TEST(Arguments, ANullInputIsRefusedAndOptionsMayBeNull) {
    params_lint_summary summary;
    EXPECT_EQ(params_lint(nullptr, nullptr, &summary),
              PARAMS_LINT_BAD_ARGUMENT);
    const std::string text = "[a]\n[a]\n";
    const params_options input = TextInput(text, "t.conf");
    // Without options the default rules run and there is no handler to receive findings; the
    // repeated header shows in the summary's count alone. The next call does without the summary
    // as well.
    EXPECT_EQ(params_lint(&input, nullptr, &summary), PARAMS_LINT_DONE);
    EXPECT_EQ(summary.warnings, 1u);
    EXPECT_EQ(summary.files, 1u);
    EXPECT_EQ(params_lint(&input, nullptr, nullptr), PARAMS_LINT_DONE);
}

// ---- One message at a time ---------------------------------------------

struct MessageCase {
    const char *name;
    params_message_code code;
    // Decides the finding's level just for messages that fall to parser-message: 0 gives an error,
    // 1 a warning. A code with its own rule takes that rule's level, as in CannotOpenInClient,
    // which is an error at level 1.
    int level;
    // Shown, without its final newline, when the rule is parser-message. Other rules word their
    // findings themselves, which the cases prove by passing "(any text)".
    const char *body;
    // What the message is about, quoted in the finding. It can also choose the rule:
    // LINE_WITHOUT_EQUALS with the subject "\r" becomes blank-cr-line, with "oops"
    // line-without-equals.
    const char *subject;
    const char *detail;
    std::size_t line;
    std::vector<std::string> expected; // for "t.conf", column 2
};

void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.name; }

class MessageTest : public testing::TestWithParam<MessageCase> {};

// Feeds a hand-made message straight to params_lint_message(), with no parse around it, so codes
// and levels can be combined that would be hard to provoke with an input.
TEST_P(MessageTest, BecomesTheRuleItsCodeStandsFor) {
    const MessageCase &c = GetParam();
    params_message m{};
    m.code = c.code;
    m.level = c.level;
    m.body = c.body;
    m.subject = c.subject;
    m.detail = c.detail;
    m.file = "t.conf";
    m.file_id = 3;
    m.line = c.line;
    // A message without a line has no column either, so that the finding is written as "t.conf:
    // error: ..." with no numbers.
    m.column = c.line != 0 ? 2 : 0;
    LintRun run;
    // The return value tells whether the message became a finding. Progress notices and the
    // closing PARSE_FAILED summary give 0 and must leave `run` empty.
    EXPECT_EQ(params_lint_message(&m, &run, params_test::KeepFinding),
              c.expected.empty() ? 0 : 1);
    EXPECT_EQ(run.lines, c.expected);
    for (const params_message_code code : run.codes)
        EXPECT_EQ(code, c.code);
}

// The bodies of the rules that the library knows say something else on
// purpose: only the code and what the message names count.
const MessageCase kMessageCases[] = {
    {"UnknownStopping",
     PARAMS_MSG_UNKNOWN,
     0,
     "something odd\n",
     nullptr,
     nullptr,
     3,
     {"t.conf:3:2: error: something odd [parser-message]"}},
    {"UnknownNotice",
     PARAMS_MSG_UNKNOWN,
     1,
     "something else\n",
     nullptr,
     nullptr,
     3,
     {"t.conf:3:2: warning: something else [parser-message]"}},
    {"CodeWithoutARule",
     PARAMS_MSG_MISSING_CALLBACK,
     0,
     "No section callback was given: both are required.\n",
     "section",
     nullptr,
     0,
     {"t.conf: error: No section callback was given: both are required. "
      "[parser-message]"}},
    {"FailedSummary",
     PARAMS_MSG_PARSE_FAILED,
     0,
     "Failed.\n",
     nullptr,
     nullptr,
     2,
     {}},
    {"Progress",
     PARAMS_MSG_PROCESSING_FILE,
     3,
     "Processing t.conf\n",
     "t.conf",
     nullptr,
     0,
     {}},
    {"CannotOpenInClient",
     PARAMS_MSG_CANNOT_OPEN,
     1,
     "(any text)",
     "t.conf",
     "Permission denied",
     0,
     {"t.conf: error: cannot open the file: Permission denied [cannot-open]"}},
    {"IncludeCannotOpen",
     PARAMS_MSG_CANNOT_OPEN,
     0,
     "(any text)",
     "sub/x.conf",
     "No such file or directory",
     4,
     {"t.conf:4:2: error: include \"sub/x.conf\" not followed: cannot open "
      "it: No such file or directory [include-not-followed]"}},
    {"LineBufferCannotGrow",
     PARAMS_MSG_SECTION_GROWTH_FAILED,
     0,
     "(any text)",
     nullptr,
     nullptr,
     5,
     {"t.conf:5:2: error: memory ran out; the parse stops here "
      "[out-of-memory]"}},
    {"IncludeLimit",
     PARAMS_MSG_INCLUDE_TOO_DEEP,
     0,
     "(any text)",
     "x.conf",
     "includes nest deeper than 32 levels",
     7,
     {"t.conf:7:2: error: include \"x.conf\" not followed: includes nest "
      "deeper than 32 levels [include-not-followed]"}},
    {"LineWithoutEqualsFromItsSubject",
     PARAMS_MSG_LINE_WITHOUT_EQUALS,
     1,
     "Ignoring badly formed line in configuration file: \r\n",
     "oops",
     nullptr,
     6,
     {"t.conf:6:2: warning: line without \"=\" is ignored: \"oops\" "
      "[line-without-equals]"}},
    {"BlankCrLineFromItsSubject",
     PARAMS_MSG_LINE_WITHOUT_EQUALS,
     1,
     "(any text)",
     "\r",
     nullptr,
     6,
     {"t.conf:6:2: warning: line holding only a carriage return is ignored "
      "as a line without \"=\" [blank-cr-line]"}},
};
INSTANTIATE_TEST_SUITE_P(Messages, MessageTest,
                         testing::ValuesIn(kMessageCases),
                         [](const auto &info) { return info.param.name; });

// ---- The C++ wrapper ------------------------------------------------------

TEST(CppWrapper, GivesTheFindingsOfTheCCall) {
    const std::string text = "x = 1\n[a]\n[a] junk\noops\n";
    const params_options input = TextInput(text, "t.conf");
    const params::lint_report report = params::lint(
        input, {{"parameter-before-header"}, {"text-after-header"}});
    const char *const on[] = {"parameter-before-header", nullptr};
    const char *const off[] = {"text-after-header", nullptr};
    const LintRun run = Lint(input, on, off);
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(report.findings.size(), run.lines.size());
    for (std::size_t i = 0; i < run.lines.size(); ++i)
        EXPECT_EQ(report.findings[i].rule, run.rules[i]);
    EXPECT_EQ(report.findings[1].rule, "duplicate-section");
    ASSERT_TRUE(report.findings[1].related.has_value());
    EXPECT_EQ(report.findings[1].related->where.line, 2u);
    EXPECT_EQ(report.findings[1].related->text, "the first header");
    EXPECT_EQ(report.files, std::vector<std::string>{"t.conf"});
    EXPECT_EQ(report.warnings, 3u);
    EXPECT_EQ(report.errors, 0u);
}

TEST(CppWrapper, ThrowsForAnUnknownRuleNamingIt) {
    const params_options input = TextInput("", "t.conf");
    try {
        // The enable list is empty and the disable list holds the wrong name. The line after this
        // one is reached only when the call returns without throwing.
        params::lint(input, {{}, {"no-such-rule"}});
        ADD_FAILURE() << "no exception";
    } catch (const params::lint_unknown_rule &e) {
        EXPECT_EQ(e.rule(), "no-such-rule");
    }
}

// What a tool that reads a file shows for its parse's error is what the
// lint shows.
TEST(CppWrapper, WordsARecordedMessageAsTheLintDoes) {
    const std::string text = "[a]\n  = v\n";
    const params::recording r = params::record(params::text(text, "t.conf"));
    ASSERT_FALSE(r.messages.empty());
    // The recording is passed along because a recorded place holds its file as a number; the
    // finding carries the file's name instead, checked below as "t.conf".
    const auto finding = params::lint_message(r.messages.front(), r);
    ASSERT_TRUE(finding.has_value());
    const params::lint_report report = params::lint(TextInput(text, "t.conf"));
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(finding->rule, "empty-parameter-name");
    EXPECT_EQ(finding->text, report.findings[0].text);
    EXPECT_EQ(finding->level, params::lint_level::error);
    EXPECT_EQ(finding->code, PARAMS_MSG_EMPTY_PARAMETER_NAME);
    EXPECT_EQ(finding->where.file, "t.conf");
    EXPECT_EQ(finding->where.line, 2u);
    EXPECT_EQ(finding->where.column, 3u);
    // The summary after the stop is no problem.
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_FALSE(params::lint_message(r.messages[1], r).has_value());
}

// ---- The lint's parse handed over (params_lint_observed) -----------------

// Every field of a recording, one line per file, item, message and event.
std::vector<std::string> Fields(const params::recording &r) {
    // Joins the nine numbers of a place in a fixed order. The braced list in the loop compiles
    // because its members share one type.
    const auto place = [](const params::recorded_location &w) {
        std::string s;
        for (const std::size_t n :
             {w.file, w.line, w.column, w.offset, w.length, w.lines,
              w.value_line, w.value_column, w.value_offset})
            s += std::to_string(n) + ",";
        return s;
    };
    std::vector<std::string> out;
    for (const params::recorded_file &f : r.files)
        out.push_back(
            "F " + std::to_string(f.id) + " " + f.name + " " +
            std::to_string(f.depth) + " " + std::to_string(f.parent) + " " +
            std::to_string(f.include_item) + " " + std::to_string(f.ended) +
            " " + params::result_name(f.result) + " " +
            std::to_string(f.error) + " " + std::to_string(f.stop.at_nul) +
            "," + std::to_string(f.stop.offset) + "," +
            std::to_string(f.stop.line) + "," + std::to_string(f.stop.length));
    for (const params::recorded_item &i : r.items)
        out.push_back("I " + std::to_string(static_cast<int>(i.kind)) + " " +
                      i.name + "=" + i.value + " " + std::to_string(i.section) +
                      " " + place(i.where));
    for (const params::recorded_message &m : r.messages)
        out.push_back("M " + std::to_string(m.code) + " " +
                      std::to_string(m.level) + " " + m.text + "|" + m.body +
                      "|" + m.func + "|" + m.subject + "|" + m.detail + "|" +
                      m.source + ":" + std::to_string(m.source_line) + " " +
                      place(m.where));
    // The event lines make the comparison cover the order in which things happened, which the
    // separate lists of files, items and messages do not show between them.
    for (const params::record_event &e : r.events)
        out.push_back("E " + std::to_string(static_cast<int>(e.what)) + " " +
                      std::to_string(e.index));
    out.push_back("R " + std::string(params::result_name(r.outcome.result)));
    return out;
}

struct ObservedCase {
    const char *name;
    std::map<std::string, std::string> files; // main.conf is linted
};

void PrintTo(const ObservedCase &c, std::ostream *os) { *os << c.name; }

class ObservedTest : public testing::TestWithParam<ObservedCase> {};

// What the lint hands over is what params::record keeps of the same input,
// field for field, and the findings are params_lint()'s.
TEST_P(ObservedTest, HandsOverTheParseThatRecordKeeps) {
    const ObservedCase &c = GetParam();
    const TempDir dir;
    for (const auto &[name, bytes] : c.files)
        dir.Write(name, bytes);
    const std::string main = dir / "main.conf";
    const params_options input = FileInput(main);
    // Filled by the lint during its own parse. The recording below comes from a second,
    // independent parse of the same file, so equality shows that linting changes nothing in what
    // is recorded.
    params::recording parse;
    const params::lint_report observed = params::lint(input, {}, &parse);
    const params::recording whole = params::record(params::file(main));
    // Comparing lists of strings rather than structs lets GoogleTest show the line that differs.
    EXPECT_EQ(Fields(parse), Fields(whole));
    const LintRun run = Lint(input);
    ASSERT_EQ(observed.findings.size(), run.lines.size());
    for (std::size_t i = 0; i < run.lines.size(); ++i)
        EXPECT_EQ(observed.findings[i].rule, run.rules[i]);
    EXPECT_EQ(observed.files, run.files);
}

const ObservedCase kObservedCases[] = {
    {"SectionsParametersAndContinuations",
     {{"main.conf", "x = 0\n[a]\n  b = 1 \\\n  2\n[a] junk\nb = 3\n"}}},
    {"IncludesTheirMessagesAndFileEnds",
     {{"main.conf", "[a]\ninclude = sub.conf\ninclude = none.conf\ny = 2\n"},
      {"sub.conf", "[b]\noops\n"}}},
    {"AStopByAMalformedHeader", {{"main.conf", "[a]\nx = 1\n[b\ny = 2\n"}}},
    {"ANulByte", {{"main.conf", "[a]\nx = 1\n\0y = 2\n"s}}},
};
INSTANTIATE_TEST_SUITE_P(Observed, ObservedTest,
                         testing::ValuesIn(kObservedCases),
                         [](const auto &info) { return info.param.name; });

// Standard input is read once, by the lint, and the events still come.
TEST(Observed, StandardInputIsReadOnceForTheLintAndTheEvents) {
    const TempDir dir;
    const std::string path = dir.Write("in.conf", "[a]\nx = 1\n[a]\n");
    const StdinFrom redirect(path);
    params::recording parse;
    const params::lint_report report = params::lint(FileInput("-"), {}, &parse);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].rule, "duplicate-section");
    // Headers are items too: [a], x and [a] again make three, which puts the parameter at index 1.
    ASSERT_EQ(parse.items.size(), 3u);
    EXPECT_EQ(parse.items[1].value, "1");
    EXPECT_EQ(parse.files.at(0).name, "<stdin>");
}

// A null set of handlers is params_lint(); handlers left null are skipped.
TEST(Observed, NullHandlersAreNotCalled) {
    const std::string text = "[a]\nx = 1\n";
    const params_options input = TextInput(text, "t.conf");
    params_options events{};
    std::size_t sections = 0;
    events.user = &sections;
    // A lambda without captures converts to the plain function pointer the C struct takes; the
    // counter therefore travels through `user`.
    events.on_section = [](void *user, char *, const params_location *where) {
        ++*static_cast<std::size_t *>(user);
        return where != nullptr && where->line == 1 ? 1 : 0;
    };
    params_lint_summary summary{};
    EXPECT_EQ(params_lint_observed(&input, nullptr, &events, &summary),
              PARAMS_LINT_DONE);
    EXPECT_EQ(sections, 1u);
    EXPECT_EQ(summary.result, PARAMS_PARSED);
    EXPECT_EQ(params_lint_observed(&input, nullptr, nullptr, &summary),
              PARAMS_LINT_DONE);
    EXPECT_EQ(params_lint_observed(nullptr, nullptr, &events, &summary),
              PARAMS_LINT_BAD_ARGUMENT);
}

// ---- The same findings as the command ----------------------------------

#ifdef PARAMS_COMMAND
// What `params lint` prints for a file: its lines, summary included.
std::vector<std::string> CommandLines(const std::string &file) {
    // Colour codes would make the lines differ from those of the C call, and 2>&1 brings both
    // output streams into the one pipe that is read.
    const std::string command =
        std::string(PARAMS_COMMAND) + " lint --color=never " + file + " 2>&1";
    std::vector<std::string> lines;
    // A stream from popen has to be closed with pclose, which also waits for the command to end.
    // The deleter is not called when popen returned null.
    const std::unique_ptr<FILE, int (*)(FILE *)> out(
        popen(command.c_str(), "r"), pclose);
    if (out == nullptr)
        return lines;
    std::string line;
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(out.get())) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

TEST(Command, GivesTheFindingsOfTheCCallOnTheDiagnosticsExample) {
    const std::string file = PARAMS_SOURCE_DIR "/examples/diagnostics.conf";
    const LintRun run = Lint(FileInput(file));
    ASSERT_EQ(run.status, PARAMS_LINT_DONE);
    // Guards against an empty comparison: if the example gave no findings, the command and the
    // call would agree without proving much.
    ASSERT_GT(run.lines.size(), 5u);
    std::vector<std::string> expected = run.lines;
    // Adds the plural s for every number but 1, zero included: "0 errors", "1 file".
    const auto count = [](std::size_t n, const char *noun) {
        return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
    };
    // The command closes with a line of totals that the C call does not give, so it is built here.
    // With 2 errors and 4 warnings in one file it reads "6 problems (2 errors, 4 warnings) in 1
    // file".
    expected.push_back(count(run.lines.size(), "problem") + " (" +
                       count(run.summary.errors, "error") + ", " +
                       count(run.summary.warnings, "warning") + ") in " +
                       count(run.summary.files, "file"));
    EXPECT_EQ(CommandLines(file), expected);
}
#endif

} // namespace
