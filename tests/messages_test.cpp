// SPDX-License-Identifier: MIT
// The message catalogue: every message the library raises reaches a call's
// message handler with the catalogue's code, level, function and text (the
// texts written independently in support/messages.h), each code is raised
// by a case of its own, docs/messages.md lists the catalogue as it is, and
// pm_process() without a callback fails with its message instead of
// crashing.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "params/params.h"
#include "support/fake_host.h"
#include "support/messages.h"
#include "support/table_rows.h"
#include "support/temp_dir.h"

namespace {

using params_test::CountingAllocator;
using params_test::TempDir;

// Owned copies of one message's fields. Messages() hands them out after params_parse() has
// returned, so nothing here may point into the params_message the handler was given.
struct Seen {
    params_message_code code;
    int level;
    std::string func;
    std::string text;
    std::string subject;
    std::string detail;
};

// `user` is the vector that Messages() puts in o.user; any other pointer would break the cast. A
// null subject or detail is stored as "", since std::string cannot be built from a null pointer,
// so a case that expects "" matches both a null and an empty field.
void OnMessage(void *user, const params_message *m) {
    static_cast<std::vector<Seen> *>(user)->push_back(
        {m->code, m->level, m->func, m->text,
         m->subject != nullptr ? m->subject : "",
         m->detail != nullptr ? m->detail : ""});
}

int Accept(void *, char *, const params_location *) { return 1; }
int AcceptParameter(void *, char *, char *, const params_location *) {
    return 1;
}

// Parses with every message raised; `tweak` sets the input and limits.
std::vector<Seen> Messages(const std::function<void(params_options &)> &tweak) {
    std::vector<Seen> seen;
    params_options o{};
    o.user = &seen;
    o.on_section = Accept;
    o.on_parameter = AcceptParameter;
    o.on_message = OnMessage;
    o.own_level = 1;
    // 3 is the highest level among the cases; the progress message of PARAMS_MSG_PROCESSING_FILE
    // is raised at it, while the others need only 0 or 1.
    o.level = 3;
    tweak(o);
    params_parse(&o, nullptr);
    return seen;
}

// The returned function owns a copy of the bytes and points o.text into it, so it has to outlive
// the parse. Messages(Text(bytes)) meets this: the temporary lives until the whole call is done.
std::function<void(params_options &)> Text(const std::string &bytes) {
    return [bytes](params_options &o) {
        o.text = bytes.data();
        o.length = bytes.size();
    };
}

// One row per code. `run` is only called by the test's loop, so building the table parses nothing,
// and every parse happens under the trace that names its code.
struct Case {
    params_message_code code;
    int level; // written here, apart from the catalogue
    std::function<std::vector<Seen>()> run;
    std::string text;    // as support/messages.h writes it
    std::string subject; // as the message hands it on
};

// Long enough to outgrow the first line buffer: parameter_test.cpp has a name of 1022 fit and one
// of 1023 grow it, so 1100 is sure to need the extra allocation.
const std::string kLongName(1100, 'n');

class Catalogue : public ::testing::Test {
  protected:
    TempDir dir;

    std::string Path(const std::string &name, const std::string &bytes) {
        return dir.Write(name, bytes);
    }

    std::vector<Case> Cases() {
        using namespace params_test;
        const std::string loop = Path("loop.conf", "include = loop.conf\n");
        // A chain of two includes. With max_include_depth at 1, deeper.conf is followed at depth 1
        // and its include of deepest.conf, at depth 2, is refused; the message names deepest.conf
        // and not the file that asked for it.
        const std::string deep = Path("deep.conf", "include = deeper.conf\n");
        Path("deeper.conf", "include = deepest.conf\n");
        Path("deepest.conf", "x = 1\n");
        const std::string device = Path("device.conf", "include = /dev/null\n");
        // The same file twice in a row is no loop, since the first include is finished before the
        // second starts. It serves two limits. With max_includes at 1 the second is one too many.
        // With max_include_bytes at 40, twice.conf has 34 bytes and a.conf 6: the first include
        // makes exactly 40 and passes, the second would make 46.
        const std::string twice =
            Path("twice.conf", "include = a.conf\ninclude = a.conf\n");
        Path("a.conf", "a = 1\n");
        const std::string missing = dir / "missing.conf";
        const auto file = [](const std::string &path,
                             std::function<void(params_options &)> more =
                                 nullptr) {
            // `path` and `more` are captured by value because the closure outlives Cases(). The
            // inner lambda may capture by reference, as it is used up inside Messages(), and
            // o.path points into the closure's own string. An empty `more` tests false and is
            // skipped.
            return [path, more] {
                return Messages([&](params_options &o) {
                    o.path = path.c_str();
                    if (more)
                        more(o);
                });
            };
        };
        const auto text = [](const std::string &bytes) {
            return [bytes] { return Messages(Text(bytes)); };
        };
        // The k-th allocation of a parse of `bytes` fails.
        const auto failing = [](const std::string &bytes, long k) {
            return [bytes, k] {
                // The allocator is not handed to the parse; it takes effect by existing, so it is
                // made afresh in each run and stays alive until Messages() returns. k counts the
                // library's own blocks: one more allocation ahead of the chosen one would move the
                // failure elsewhere.
                CountingAllocator alloc;
                alloc.FailCall(k);
                return Messages(Text(bytes));
            };
        };
        // A refused input can raise two messages, its reason and PARAMS_MSG_PARSE_FAILED, yet a
        // row names one code: "[]" stands for the second, "[ ]" for the reason. The growth rows
        // fail block 3, the first one after the record and the line buffer.
        return {
            {PARAMS_MSG_PROCESSING_FILE, 3, text("a = 1\n"),
             ProcessingText("<text>"), "<text>"},
            // The record is the first block, the line buffer the second.
            {PARAMS_MSG_BUFFER_ALLOCATION_FAILED, 0, failing("a = 1\n", 2),
             kBufferFailure, ""},
            {PARAMS_MSG_PARSE_FAILED, 0, text("[]\n"), kFailedText, ""},
            {PARAMS_MSG_CANNOT_OPEN, 0, file(missing),
             OpenFailure(missing, ENOENT), missing},
            {PARAMS_MSG_SECTION_GROWTH_FAILED, 0,
             failing("[" + kLongName + "]\n", 3), ReallocFailure(kSection), ""},
            {PARAMS_MSG_HEADER_CUT_BY_NEWLINE, 0, text("[a b\n"),
             BadSection("a b"), "a b"},
            {PARAMS_MSG_EMPTY_SECTION_NAME, 0, text("[ ]\n"), kEmptySection,
             ""},
            {PARAMS_MSG_HEADER_CUT_BY_EOF, 0, text("[abc"), SectionEof("abc"),
             "abc"},
            {PARAMS_MSG_PARAMETER_GROWTH_FAILED, 0,
             failing(kLongName + " = 1\n", 3), ReallocFailure(kParameter), ""},
            {PARAMS_MSG_EMPTY_PARAMETER_NAME, 0, text("= v\n"), kInvalidName,
             ""},
            {PARAMS_MSG_LINE_WITHOUT_EQUALS, 1, text("oops\n"),
             BadParameter("oops"), "oops"},
            {PARAMS_MSG_EOF_IN_NAME, 1, text("tail "), ParameterEof("tail "),
             "tail "},
            {PARAMS_MSG_INCLUDE_LOOP, 0, file(loop),
             IncludeNotFollowed(loop, "it is already open (include loop)"),
             loop},
            {PARAMS_MSG_INCLUDE_TOO_DEEP, 0,
             file(deep, [](params_options &o) { o.max_include_depth = 1; }),
             IncludeNotFollowed(dir / "deepest.conf",
                                "includes nest deeper than 1 levels"),
             dir / "deepest.conf"},
            {PARAMS_MSG_INCLUDE_NOT_REGULAR, 0, file(device),
             IncludeNotFollowed("/dev/null", "not a regular file"),
             "/dev/null"},
            {PARAMS_MSG_INCLUDE_COUNT_LIMIT, 0,
             file(twice, [](params_options &o) { o.max_includes = 1; }),
             IncludeNotFollowed(dir / "a.conf",
                                "1 includes have been followed already; no "
                                "more are"),
             dir / "a.conf"},
            {PARAMS_MSG_INCLUDE_SIZE_LIMIT, 0,
             file(twice, [](params_options &o) { o.max_include_bytes = 40; }),
             IncludeNotFollowed(dir / "a.conf",
                                "the files read would pass 40 bytes; no more "
                                "includes are followed"),
             dir / "a.conf"},
        };
    }
};

TEST_F(Catalogue, EachCodeReachesTheHandlerWithItsLevelFunctionAndText) {
    ASSERT_FALSE(dir.path().empty());
    std::set<params_message_code> covered;
    for (const Case &c : Cases()) {
        const params_message_info *info = params_message_info_of(c.code);
        ASSERT_NE(info, nullptr) << c.code;
        SCOPED_TRACE(info->name);
        const std::vector<Seen> seen = c.run();
        const Seen *found = nullptr;
        // Looks through all messages and keeps the last with the code; others raised by the same
        // parse are ignored. `found` points into `seen`, so both live in this pass of the loop.
        for (const Seen &s : seen)
            if (s.code == c.code)
                found = &s;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text, c.text);
        // The handler's level and the catalogue's are each held against the level written in the
        // case. Comparing them only with each other would let a wrong level in the catalogue go
        // unnoticed.
        EXPECT_EQ(found->level, c.level);
        EXPECT_EQ(info->level, c.level);
        EXPECT_EQ(found->func, info->function);
        EXPECT_EQ(found->subject, c.subject);
        EXPECT_EQ(std::string(params_message_name(c.code)), info->name);
        covered.insert(c.code);
    }
    // A message whose text no code claims would reach callers uncoded.
    size_t count = 0;
    const params_message_info *all = params_message_catalogue(&count);
    for (size_t i = 1; i < count; ++i) {
        if (all[i].code != PARAMS_MSG_MISSING_CALLBACK) { // pm_process only
            EXPECT_EQ(covered.count(all[i].code), 1u) << all[i].name;
        }
    }
}

TEST_F(Catalogue, DetailsNameTheSystemErrorAndTheIncludesReason) {
    const std::string missing = dir / "none.conf";
    const std::string device = Path("dev.conf", "include = /dev/null\n");
    struct Row {
        std::string path;
        params_message_code code;
        std::string detail;
    };
    for (const Row &row :
         {Row{missing, PARAMS_MSG_CANNOT_OPEN, std::strerror(ENOENT)},
          Row{device, PARAMS_MSG_INCLUDE_NOT_REGULAR, "not a regular file"}}) {
        const std::vector<Seen> seen =
            Messages([&](params_options &o) { o.path = row.path.c_str(); });
        // Without the flag a parse that never raises the code would pass, as no comparison would
        // run.
        bool found = false;
        for (const Seen &s : seen)
            if (s.code == row.code) {
                found = true;
                EXPECT_EQ(s.detail, row.detail);
            }
        EXPECT_TRUE(found) << row.path;
    }
}

TEST(CatalogueTable, NamesAreUniqueKebabCaseAndCodesAreTheirIndexes) {
    size_t count = 0;
    const params_message_info *all = params_message_catalogue(&count);
    ASSERT_EQ(count, static_cast<size_t>(PARAMS_MSG_COUNT));
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(static_cast<size_t>(all[i].code), i);
        EXPECT_TRUE(params_test::IsKebab(all[i].name)) << all[i].name;
        EXPECT_TRUE(names.insert(all[i].name).second) << all[i].name;
        if (i > 0) {
            // rfind() from position 0 matches only at the start. AsDocumented() relies on this
            // prefix when it cuts three characters. Entry 0 is exempt, and the reference test
            // skips it as well.
            EXPECT_EQ(std::string(all[i].format).rfind("%s ", 0), 0u);
        }
    }
    EXPECT_EQ(params_message_info_of(PARAMS_MSG_UNKNOWN), nullptr);
    EXPECT_EQ(params_message_info_of(PARAMS_MSG_COUNT), nullptr);
    EXPECT_STREQ(params_message_name(static_cast<params_message_code>(-1)),
                 "unknown");
}

// A format as the reference writes it: the prefix's "%s " dropped, newline
// and tab as \n and \t, the final newline left out.
std::string AsDocumented(std::string format) {
    // Needs at least three characters, as substr() throws beyond the end. "%s one\n\ttwo\n"
    // becomes one\n\ttwo, with each remaining escape spelled out as a backslash and a letter.
    format = format.substr(3);
    if (!format.empty() && format.back() == '\n')
        format.pop_back();
    std::string out;
    for (char c : format)
        out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
    return out;
}

TEST(CatalogueTable, TheReferenceListsEveryCodeAsTheCatalogueHasIt) {
    std::ifstream in(PARAMS_SOURCE_DIR "/docs/messages.md");
    ASSERT_TRUE(in) << "docs/messages.md";
    // | CODE | `name` | LEVEL... | `prefix` | `text` | when |
    std::map<std::string, std::vector<std::string>> fields;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> c = params_test::Cells(line);
        // Only table rows with a number in the first cell count; headings, rulers and prose fall
        // out here. The size is tested first, so c[0] to c[4] exist below.
        if (c.size() < 6 || c[0].empty() ||
            c[0].find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string name = params_test::Code(c[1]);
        fields[name] = {c[0], c[2].substr(0, 1), params_test::Code(c[3]),
                        params_test::Code(c[4])};
    }
    size_t count = 0;
    const params_message_info *all = params_message_catalogue(&count);
    for (size_t i = 1; i < count; ++i) {
        SCOPED_TRACE(all[i].name);
        const auto it = fields.find(all[i].name);
        ASSERT_NE(it, fields.end());
        EXPECT_EQ(it->second[0], std::to_string(all[i].code));
        EXPECT_EQ(it->second[1], std::to_string(all[i].level));
        EXPECT_EQ(it->second[2],
                  "params:" + std::string(all[i].function) + "() -");
        EXPECT_EQ(it->second[3], AsDocumented(all[i].format));
        // What has been matched is taken out, so the entries left after the loop are those the
        // catalogue does not have.
        fields.erase(it);
    }
    for (const auto &[name, unused] : fields)
        ADD_FAILURE() << "documented but not in the catalogue: " << name;
}

// What the process-wide log gets.
struct LogLine {
    int level;
    std::string func;
    std::string text;
};

void Collect(void *user, int level, const char *, const char *func, int,
             const char *text) {
    static_cast<std::vector<LogLine> *>(user)->push_back({level, func, text});
}

int PlainSection(char *) { return 1; }
int PlainParameter(char *, char *) { return 1; }

TEST(MissingCallback, FailsThePlainParseWithItsMessageAndReadsNothing) {
    TempDir dir;
    const std::string path = dir.Write("a.conf", "[a]\nx = 1\n");
    struct Row {
        SectionCallback sfunc;
        ParameterCallback pfunc;
        const char *which;
    };
    // With both callbacks null the message names the section one.
    for (const Row &row : {Row{nullptr, PlainParameter, "section"},
                           Row{PlainSection, nullptr, "parameter"},
                           Row{nullptr, nullptr, "section"}}) {
        SCOPED_TRACE(row.which);
        std::vector<LogLine> log;
        params_set_log_sink(Collect, &log);
        const int saved = DEBUGLEVEL_CLASS[0];
        // Level 3 would let the progress message through too, so a log of one line shows that it
        // was not raised.
        DEBUGLEVEL_CLASS[0] = 3;
        const int result = pm_process(path.c_str(), row.sfunc, row.pfunc);
        // Level and sink are process-wide. They are put back before the first assertion, because
        // ASSERT_EQ leaves the function on failure and the sink would keep a pointer to the dead
        // `log`.
        DEBUGLEVEL_CLASS[0] = saved;
        params_set_log_sink(nullptr, nullptr);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(log.size(), 1u); // not even the progress message
        EXPECT_EQ(log[0].level, 0);
        EXPECT_EQ(log[0].func, "pm_process");
        EXPECT_EQ(log[0].text, params_test::MissingCallback(row.which));
        params_stop stop;
        EXPECT_EQ(params_last_stop(&stop), 0); // no file was read
    }
    // The next parse is as any other.
    EXPECT_EQ(pm_process(path.c_str(), PlainSection, PlainParameter), 1);
}

} // namespace
