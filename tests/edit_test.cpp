// SPDX-License-Identifier: MIT
// params_edit() and params::edit(): tables of edits on small files with the
// exact bytes they must give (or the exact message of a refusal), then the
// edits that involve included files, the check of the edited bytes, the C
// call's own conventions, and memory running out at each allocation.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/host.h"
#include "params/edit.h"
#include "params/edit.hpp"
#include "params/lint.hpp"
#include "support/escape.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;
using params::edit_request;
using params::edit_status;
using params_test::CountingAllocator;
using params_test::Escape;

const std::string kName = "case.conf";

// One edit of `before`: for DONE, `expected` is the whole edited file; for
// any other status, the message.
struct Row {
    const char *name;
    std::string before;
    edit_request request;
    edit_status status;
    std::string expected;
};

params::edit_result Edit(const std::string &before, const edit_request &rq,
                         bool follow_includes = false,
                         const std::string &path = kName) {
    params::edit_options o;
    o.path = path;
    o.follow_includes = follow_includes;
    return params::edit(before, rq, o);
}

template <typename Rows> void RunRows(const Rows &rows) {
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CountingAllocator alloc;
        const params::edit_result r = Edit(row.before, row.request);
        EXPECT_EQ(r.status, row.status) << r.message;
        if (row.status == edit_status::done) {
            EXPECT_EQ(Escape(r.text), Escape(row.expected));
            EXPECT_EQ(r.message, "");
        } else {
            EXPECT_EQ(r.message, row.expected);
            EXPECT_EQ(r.text, "");
        }
        EXPECT_EQ(alloc.live(), 0);
    }
}

edit_request Set(const std::string &s, const std::string &n,
                 const std::string &v) {
    return edit_request::set(s, n, v);
}

// ---- Set: a value replaced --------------------------------------------

const Row kReplaced[] = {
    {"name and blanks around = stay", "[a]\n  x  =  1\ny=2\n",
     Set("a", "x", "22"), edit_status::done, "[a]\n  x  =  22\ny=2\n"},
    {"trailing blanks go with the old value", "[a]\nx = 1  \t\n",
     Set("a", "x", "2"), edit_status::done, "[a]\nx = 2\n"},
    {"a continued value is replaced with its lines",
     "[a]\nx = one \\\n  two\ny = 3\n", Set("a", "x", "v"), edit_status::done,
     "[a]\nx = v\ny = 3\n"},
    {"a value starting on its continuation line", "[a]\nx = \\\n  two\ny = 3\n",
     Set("a", "x", "v"), edit_status::done, "[a]\nx = v\ny = 3\n"},
    {"CR LF line ends stay", "[a]\r\nx = 1\r\ny = 2\r\n", Set("a", "x", "9"),
     edit_status::done, "[a]\r\nx = 9\r\ny = 2\r\n"},
    {"CR LF continuation", "[a]\r\nx = 1 \\\r\n 2\r\ny = 2\r\n",
     Set("a", "x", "9"), edit_status::done, "[a]\r\nx = 9\r\ny = 2\r\n"},
    {"empty value with blanks on both sides", "[a]\nx = \n", Set("a", "x", "v"),
     edit_status::done, "[a]\nx = v\n"},
    {"empty value, blank before = only", "[a]\nx =\n", Set("a", "x", "v"),
     edit_status::done, "[a]\nx = v\n"},
    {"empty value, no blanks", "[a]\nx=\n", Set("a", "x", "v"),
     edit_status::done, "[a]\nx=v\n"},
    {"value made empty", "[a]\nx = 1\n", Set("a", "x", ""), edit_status::done,
     "[a]\nx = \n"},
    {"the last of duplicate names", "[a]\nx = 1\nx = 2\nz = 0\n",
     Set("a", "x", "3"), edit_status::done, "[a]\nx = 1\nx = 3\nz = 0\n"},
    {"the last occurrence of a repeated section",
     "[a]\nx = 1\n[b]\nx = 1\n[a]\nx = 2\n", Set("a", "x", "3"),
     edit_status::done, "[a]\nx = 1\n[b]\nx = 1\n[a]\nx = 3\n"},
    {"a name only in an earlier occurrence of the section",
     "[a]\nx = 1\n[b]\n[a]\ny = 2\n", Set("a", "x", "3"), edit_status::done,
     "[a]\nx = 3\n[b]\n[a]\ny = 2\n"},
    {"the empty section, after a byte-order mark",
     "\xEF\xBB\xBFx = 1\n[a]\nx = 5\n", Set("", "x", "2"), edit_status::done,
     "\xEF\xBB\xBFx = 2\n[a]\nx = 5\n"},
    {"no final newline", "[a]\nx = 1", Set("a", "x", "2"), edit_status::done,
     "[a]\nx = 2"},
    {"comment characters and = in the value", "[a]\nx = 1\n",
     Set("a", "x", "a ; b = c # d"), edit_status::done,
     "[a]\nx = a ; b = c # d\n"},
    {"a value ended by a NUL byte", "[a]\nx = 1\0y = 2\n"s, Set("a", "x", "3"),
     edit_status::done, "[a]\nx = 3\0y = 2\n"s},
    {"names match after the parser folds their blanks",
     "[ my   sec ]\n  log \t level = 1\n", Set("my sec", "log level", "2"),
     edit_status::done, "[ my   sec ]\n  log \t level = 2\n"},
    {"a value continued into the end keeps the final newline",
     "[a]\nx = 1 \\\n", Set("a", "x", "2"), edit_status::done, "[a]\nx = 2\n"},
    {"the same, CR LF", "[a]\r\nx = 1 \\\r\n", Set("a", "x", "2"),
     edit_status::done, "[a]\r\nx = 2\r\n"},
    {"the same, over two line breaks", "[a]\nx = 1 \\\n  \\\n",
     Set("a", "x", "2"), edit_status::done, "[a]\nx = 2\n"},
    {"the same, a value starting on its continuation line", "x = \\\n",
     Set("", "x", "2"), edit_status::done, "x = 2\n"},
    {"a final backslash without a newline: none added", "[a]\nx = 1 \\",
     Set("a", "x", "2"), edit_status::done, "[a]\nx = 2"},
    {"the same value: nothing to do", "[a]\nx = a\\\nb\n", Set("a", "x", "ab"),
     edit_status::nothing_to_do, "\"x\" in [a] is already \"ab\""},
};

TEST(EditSet, ReplacesTheValueBytesOnly) { RunRows(kReplaced); }

// ---- Set and add: a new parameter --------------------------------------

const Row kAdded[] = {
    {"after the last parameter, with its indentation, before comments",
     "[a]\n  x = 1\n# c\n\n[b]\n", Set("a", "y", "2"), edit_status::done,
     "[a]\n  x = 1\n  y = 2\n# c\n\n[b]\n"},
    {"= written as the parameter before writes it", "[a]\nx=1\n",
     Set("a", "y", "2"), edit_status::done, "[a]\nx=1\ny=2\n"},
    {"a section without parameters: right after its header",
     "[a]\n# c\n[b]\nx=1\n", Set("a", "y", "2"), edit_status::done,
     "[a]\ny=2\n# c\n[b]\nx=1\n"},
    {"the last occurrence of a repeated section", "[a]\nx = 1\n[b]\n[a]\n",
     Set("a", "y", "2"), edit_status::done, "[a]\nx = 1\n[b]\n[a]\ny = 2\n"},
    {"after a header continued over two lines", "[a \\\n b]\n[c]\n",
     Set("a b", "y", "2"), edit_status::done, "[a \\\n b]\ny = 2\n[c]\n"},
    {"a missing section goes at the end, after a blank line", "[a]\nx = 1\n",
     Set("b", "y", "2"), edit_status::done, "[a]\nx = 1\n\n[b]\ny = 2\n"},
    {"a blank line already there", "[a]\nx = 1\n \n", Set("b", "y", "2"),
     edit_status::done, "[a]\nx = 1\n \n[b]\ny = 2\n"},
    {"no final newline: one before the new line", "[a]\nx = 1",
     Set("a", "y", "2"), edit_status::done, "[a]\nx = 1\ny = 2\n"},
    {"no final newline, new section", "[a]\nx = 1", Set("b", "y", "2"),
     edit_status::done, "[a]\nx = 1\n\n[b]\ny = 2\n"},
    {"no final newline, parameter in the middle", "[a]\nx = 1\n[b]",
     Set("a", "y", "2"), edit_status::done, "[a]\nx = 1\ny = 2\n[b]"},
    {"an empty file", "", Set("a", "x", "1"), edit_status::done,
     "[a]\nx = 1\n"},
    {"an empty file, the empty section", "", Set("", "x", "1"),
     edit_status::done, "x = 1\n"},
    {"a byte-order mark alone", "\xEF\xBB\xBF", Set("a", "x", "1"),
     edit_status::done, "\xEF\xBB\xBF[a]\nx = 1\n"},
    {"the empty section after its parameters", "x = 1\n\n[a]\nz = 0\n",
     Set("", "y", "2"), edit_status::done, "x = 1\ny = 2\n\n[a]\nz = 0\n"},
    {"the empty section without any: right before the first header",
     "# top\n\n[a]\nx = 1\n", Set("", "y", "2"), edit_status::done,
     "# top\n\ny = 2\n[a]\nx = 1\n"},
    {"the empty section of a file with comments only", "# only\n",
     Set("", "y", "2"), edit_status::done, "# only\ny = 2\n"},
    {"CR LF for a new parameter", "[a]\r\nx = 1\r\n", Set("a", "y", "2"),
     edit_status::done, "[a]\r\nx = 1\r\ny = 2\r\n"},
    {"CR LF for a new section: no empty line, which would hold only a CR",
     "[a]\r\nx = 1", Set("b", "y", "2"), edit_status::done,
     "[a]\r\nx = 1\r\n[b]\r\ny = 2\r\n"},
    {"CR LF, a final newline", "[a]\r\nx = 1\r\n", Set("b", "y", "2"),
     edit_status::done, "[a]\r\nx = 1\r\n[b]\r\ny = 2\r\n"},
    {"the first line end decides", "[a]\nx = 1\r\n", Set("a", "y", "2"),
     edit_status::done, "[a]\nx = 1\r\ny = 2\n"},
    {"after a value continued into the end of the file", "[a]\nx = 1 \\\n",
     Set("a", "y", "2"), edit_status::done, "[a]\nx = 1 \\\n\ny = 2\n"},
    {"after a backslash that ends the file", "[a]\nx = 1 \\",
     Set("a", "y", "2"), edit_status::refused,
     "the file ends with a backslash that would continue its last line into "
     "a line added after it"},
    {"after a doubled backslash and one line break", "[a]\nx = 1 \\\\\n",
     Set("a", "y", "2"), edit_status::refused,
     "the file ends with a backslash that would continue its last line into "
     "a line added after it"},
    {"after backslashes that continue over empty lines",
     "[a]\nx = 1\nz \\\\\\\n\n\\\\\n\n", Set("b", "y", "2"),
     edit_status::refused,
     "the file ends with a backslash that would continue its last line into "
     "a line added after it"},
    {"after a line without = continued over two line breaks",
     "[a]\nx = 1\nz \\\\\n\n", Set("a", "y", "2"), edit_status::done,
     "[a]\nx = 1\ny = 2\nz \\\\\n\n"},
    {"a new section after it", "[a]\nx = 1\nz \\\\\n\n", Set("b", "y", "2"),
     edit_status::done, "[a]\nx = 1\nz \\\\\n\n\n[b]\ny = 2\n"},
    {"a new section after a value continued into the end", "[a]\nx = 1 \\\n",
     Set("b", "y", "2"), edit_status::done, "[a]\nx = 1 \\\n\n[b]\ny = 2\n"},
    {"after a NUL byte that the parser stops at", "[a]\nx = 1\n#\0"s,
     Set("b", "y", "2"), edit_status::refused,
     "the file ends with a NUL byte where the parser stops reading, so a "
     "line added after it would not be read"},
    {"after a value ended by a NUL byte", "[a]\nx = 1\0"s, Set("a", "y", "2"),
     edit_status::done, "[a]\nx = 1\0y = 2\n"s},
    {"add: another occurrence", "[a]\nx = 1\n",
     edit_request::add("a", "x", "2"), edit_status::done,
     "[a]\nx = 1\nx = 2\n"},
};

TEST(EditSet, AddsAParameterWhereTheSectionEnds) { RunRows(kAdded); }

// ---- Unset, unset-all, remove-section ------------------------------------

const Row kRemoved[] = {
    {"unset: the line with its indentation", "[a]\nx = 1\n  y = 2\n# c\n",
     edit_request::unset("a", "y"), edit_status::done, "[a]\nx = 1\n# c\n"},
    {"unset: the last occurrence only", "[a]\nx = 1\nx = 2\n",
     edit_request::unset("a", "x"), edit_status::done, "[a]\nx = 1\n"},
    {"unset: a continued parameter with its lines",
     "[a]\nx = 1 \\\n  2\ny = 3\n", edit_request::unset("a", "x"),
     edit_status::done, "[a]\ny = 3\n"},
    {"unset: CR LF", "[a]\r\nx = 1\r\ny = 2\r\n", edit_request::unset("a", "x"),
     edit_status::done, "[a]\r\ny = 2\r\n"},
    {"unset: the last line, without a final newline", "[a]\nx = 1\ny = 2",
     edit_request::unset("a", "y"), edit_status::done, "[a]\nx = 1\n"},
    {"unset: a value ended by a NUL byte", "[a]\nx = 1\0y = 2\n"s,
     edit_request::unset("a", "x"), edit_status::done, "[a]\ny = 2\n"},
    {"unset: bytes of a byte-order mark would start the file",
     "x = 1\n\xEF\xBB\xBFy = 2\n", edit_request::unset("", "x"),
     edit_status::refused,
     "the edited file would start with the bytes of a byte-order mark (EF BB "
     "BF), which the parser skips"},
    {"unset: the empty section", "x = 1\n[a]\nx = 2\n",
     edit_request::unset("", "x"), edit_status::done, "[a]\nx = 2\n"},
    {"unset: the only line", "x = 1\n", edit_request::unset("", "x"),
     edit_status::done, ""},
    {"unset: a name that is not there", "[a]\nx = 1\n[b]\nz = 1\n",
     edit_request::unset("a", "z"), edit_status::nothing_to_do,
     "no \"z\" in [a]"},
    {"unset: a section that is not there", "[a]\nx = 1\n",
     edit_request::unset("b", "x"), edit_status::nothing_to_do,
     "no \"x\" in [b]"},
    {"unset: nothing before the first header", "[a]\nx = 1\n",
     edit_request::unset("", "x"), edit_status::nothing_to_do,
     "no \"x\" in the empty section"},
    {"unset-all: every occurrence in every header of the section",
     "[a]\nx = 1\n[b]\nx = 9\n[a]\nx = 2\ny = 3\n",
     edit_request::unset_all("a", "x"), edit_status::done,
     "[a]\n[b]\nx = 9\n[a]\ny = 3\n"},
    {"remove-section: every header, comments before the next one stay",
     "[a]\nx = 1\n# about b\n[b]\ny = 2\n[a]\nz = 3\n",
     edit_request::remove_section("a"), edit_status::done,
     "# about b\n[b]\ny = 2\n"},
    {"remove-section: comments among the parameters go",
     "[a]\nx = 1\n; note\ny = 2\n\n[b]\n", edit_request::remove_section("a"),
     edit_status::done, "\n[b]\n"},
    {"remove-section: a header without parameters, no final newline",
     "[a]\nx = 1\n[b]", edit_request::remove_section("b"), edit_status::done,
     "[a]\nx = 1\n"},
    {"remove-section: CR LF and a continued header",
     "[a \\\n b]\r\nx = 1\r\n[c]\r\n", edit_request::remove_section("a b"),
     edit_status::done, "[c]\r\n"},
    {"remove-section: the empty section, its banner stays",
     "# banner\nx = 1\n# c\ny = 2\n\n[a]\nz = 3\n",
     edit_request::remove_section(""), edit_status::done,
     "# banner\n\n[a]\nz = 3\n"},
    {"remove-section: a section that is not there", "[a]\n",
     edit_request::remove_section("b"), edit_status::nothing_to_do,
     "[b] is not there"},
    {"remove-section: an empty section without parameters", "# c\n[a]\n",
     edit_request::remove_section(""), edit_status::nothing_to_do,
     "no parameters before the first section header"},
};

TEST(EditRemove, TakesTheLinesOfTheItemsOnly) { RunRows(kRemoved); }

// ---- Refusals: what the format cannot hold as given ----------------------

const std::string kSimple = "[a]\nx = 1\n";

const Row kInvalid[] = {
    {"value with a leading blank", kSimple, Set("a", "x", " 1"),
     edit_status::refused,
     "the value for \"x\" starts or ends with a blank, which the parser would "
     "drop"},
    {"value with a trailing tab", kSimple, Set("a", "x", "1\t"),
     edit_status::refused,
     "the value for \"x\" starts or ends with a blank, which the parser would "
     "drop"},
    {"value with a newline", kSimple, Set("a", "x", "1\n2"),
     edit_status::refused, "the value for \"x\" holds a line break"},
    {"value with a CR", kSimple, Set("a", "x", "1\r2"), edit_status::refused,
     "the value for \"x\" holds a carriage return"},
    {"value with a NUL", kSimple,
     Set("a", "x",
         "1\0"s
         "2"),
     edit_status::refused, "the value for \"x\" holds a NUL byte"},
    {"value with a final backslash", kSimple, Set("a", "x", "C:\\"),
     edit_status::refused,
     "the value for \"x\" ends with a backslash, which would continue the "
     "line"},
    {"empty name", kSimple, Set("a", "", "1"), edit_status::refused,
     "the name \"\" is empty"},
    {"a name of blanks only", kSimple, edit_request::unset("a", " \t "),
     edit_status::refused, "the name \"\" is empty"},
    {"value for a new name", kSimple, Set("a", "y", "1\n2"),
     edit_status::refused, "the value for \"y\" holds a line break"},
    {"name with =", kSimple, Set("a", "x=y", "1"), edit_status::refused,
     "the name \"x=y\" holds \"=\", which would end it"},
    {"name starting with [", kSimple, Set("a", "[x", "1"), edit_status::refused,
     "the name \"[x\" starts with \"[\", which would make the line a section "
     "header"},
    {"name starting with #", kSimple, Set("a", "#x", "1"), edit_status::refused,
     "the name \"#x\" starts with \"#\" or \";\", which would make the line a "
     "comment"},
    {"name starting with ;", kSimple, Set("a", ";x", "1"), edit_status::refused,
     "the name \";x\" starts with \"#\" or \";\", which would make the line a "
     "comment"},
    {"name starting with a backslash", kSimple, Set("a", "\\x", "1"),
     edit_status::refused,
     "the name \"\\x\" starts with a backslash, which the parser would skip"},
    {"name ending with a backslash", kSimple, Set("a", "x\\", "1"),
     edit_status::refused,
     "the name \"x\\\" ends with a backslash, which would continue the line"},
    {"name with a CR", kSimple, Set("a", "x\r", "1"), edit_status::refused,
     "the name \"x\\x0D\" holds a carriage return"},
    {"section with ]", kSimple, Set("a]b", "x", "1"), edit_status::refused,
     "the section name \"a]b\" holds \"]\", which would end it"},
    {"section with a newline", kSimple, Set("a\nb", "x", "1"),
     edit_status::refused, "the section name \"a\\x0Ab\" holds a line break"},
    {"section with a CR", kSimple, Set("a\rb", "x", "1"), edit_status::refused,
     "the section name \"a\\x0Db\" holds a carriage return"},
    {"no such kind", kSimple,
     edit_request{static_cast<params::edit_kind>(9), "a", "x", "1"},
     edit_status::refused, "no such kind of edit"},
};

// ---- Finding items as params get does -------------------------------------

edit_request AnyCase(edit_request rq) {
    rq.ignore_case = true;
    return rq;
}

const std::string kCased = "[a]\nx = 1\n[A]\nX = 2\n[b]\nx = 3\n";
const std::string kOdd = "[a]\nx\\ = 1\ny\rz = 2\n[b\rc]\nq = 1\n";

const Row kMatched[] = {
    {"blank runs in the name fold", "[a]\nserver name = 1\n",
     Set("a", "server  name", "2"), edit_status::done,
     "[a]\nserver name = 2\n"},
    {"a tab, and blanks at either end", "[a]\nserver name = 1\n",
     Set("a", " server\tname ", "2"), edit_status::done,
     "[a]\nserver name = 2\n"},
    {"blank runs in the section fold", "[my sec]\nx = 1\ny = 2\n",
     edit_request::unset(" my  sec", "x"), edit_status::done,
     "[my sec]\ny = 2\n"},
    {"remove-section folds too", "[my sec]\nx = 1\n[b]\n",
     edit_request::remove_section("my \t sec "), edit_status::done, "[b]\n"},
    {"a new name is written folded", kSimple, Set("a", "new \t name", "1"),
     edit_status::done, "[a]\nx = 1\nnew name = 1\n"},
    {"a new section is written folded", kSimple, Set(" b  c", "y", "2"),
     edit_status::done, "[a]\nx = 1\n\n[b c]\ny = 2\n"},
    {"case counts without ignore_case", "[global]\nlog level = 1\n",
     Set("Global", "Log Level", "2"), edit_status::done,
     "[global]\nlog level = 1\n\n[Global]\nLog Level = 2\n"},
    {"ignore_case: the file's item", "[global]\nlog level = 1\n",
     AnyCase(Set("Global", "Log  Level", "2")), edit_status::done,
     "[global]\nlog level = 2\n"},
    {"ignore_case: a new name in the section found, spelt as given",
     "[global]\nlog level = 1\n", AnyCase(Set("GLOBAL", "Debug", "3")),
     edit_status::done, "[global]\nlog level = 1\nDebug = 3\n"},
    {"ignore_case: a new section spelt as given", "[global]\nx = 1\n",
     AnyCase(Set("Other", "X", "1")), edit_status::done,
     "[global]\nx = 1\n\n[Other]\nX = 1\n"},
    {"ignore_case: set, the last occurrence under any spelling", kCased,
     AnyCase(Set("a", "x", "9")), edit_status::done,
     "[a]\nx = 1\n[A]\nX = 9\n[b]\nx = 3\n"},
    {"ignore_case: already so, in the words asked", kCased,
     AnyCase(Set("a", "x", "2")), edit_status::nothing_to_do,
     "\"x\" in [a] is already \"2\""},
    {"ignore_case: unset", kCased, AnyCase(edit_request::unset("A", "x")),
     edit_status::done, "[a]\nx = 1\n[A]\n[b]\nx = 3\n"},
    {"ignore_case: unset-all under every spelling of the section", kCased,
     AnyCase(edit_request::unset_all("a", "x")), edit_status::done,
     "[a]\n[A]\n[b]\nx = 3\n"},
    {"ignore_case: remove-section, every spelling", kCased,
     AnyCase(edit_request::remove_section("A")), edit_status::done,
     "[b]\nx = 3\n"},
    {"ignore_case: ASCII only", "[\xC3\xA9]\nx = 1\n",
     AnyCase(edit_request::remove_section("\xC3\x89")),
     edit_status::nothing_to_do, "[\xC3\x89] is not there"},
    {"a name ending with a backslash: set", kOdd, Set("a", "x\\", "5"),
     edit_status::done, "[a]\nx\\ = 5\ny\rz = 2\n[b\rc]\nq = 1\n"},
    {"a name ending with a backslash: unset", kOdd,
     edit_request::unset("a", "x\\"), edit_status::done,
     "[a]\ny\rz = 2\n[b\rc]\nq = 1\n"},
    {"a name holding a CR: set", kOdd, Set("a", "y\rz", "5"), edit_status::done,
     "[a]\nx\\ = 1\ny\rz = 5\n[b\rc]\nq = 1\n"},
    {"a name holding a CR: unset", kOdd, edit_request::unset("a", "y\rz"),
     edit_status::done, "[a]\nx\\ = 1\n[b\rc]\nq = 1\n"},
    {"a section holding a CR: a new name in it", kOdd, Set("b\rc", "r", "2"),
     edit_status::done, "[a]\nx\\ = 1\ny\rz = 2\n[b\rc]\nq = 1\nr = 2\n"},
    {"a section holding a CR: remove-section", kOdd,
     edit_request::remove_section("b\rc"), edit_status::done,
     "[a]\nx\\ = 1\ny\rz = 2\n"},
    {"such a name, but a value the format cannot hold", kOdd,
     Set("a", "y\rz", "v\\"), edit_status::refused,
     "the value for \"y\\x0Dz\" ends with a backslash, which would continue "
     "the line"},
    {"such a name to add is still refused", kOdd, Set("b\rc", "y\rz", "1"),
     edit_status::refused, "the name \"y\\x0Dz\" holds a carriage return"},
    {"a name that no line can hold is not there", kSimple,
     edit_request::unset("a", "#x"), edit_status::nothing_to_do,
     "no \"#x\" in [a]"},
    {"a section that no header can hold is not there", kSimple,
     edit_request::remove_section("a\nb"), edit_status::nothing_to_do,
     "[a\\x0Ab] is not there"},
};

TEST(EditMatch, FindsItemsAsGetDoes) { RunRows(kMatched); }

// A section added to a clean CR LF file leaves it clean: no line that
// holds only a CR, which the parser takes for a line without "=".
TEST(EditSet, ANewSectionInACrLfFileLintsClean) {
    const char *const files[] = {"[a]\r\nx = 1\r\n", "[a]\r\nx = 1",
                                 "x = 1\r\n", "# c\r\n[a]\r\n\tx = 1\r\n"};
    for (const char *before : files) {
        SCOPED_TRACE(Escape(before));
        const params::edit_result r = Edit(before, Set("new", "y", "2"));
        ASSERT_EQ(r.status, edit_status::done) << r.message;
        params_options input{};
        input.text = r.text.data();
        input.length = r.text.size();
        input.name = "t.conf";
        const params::lint_report report = params::lint(input);
        EXPECT_TRUE(report.findings.empty())
            << Escape(r.text) << ": " << report.findings.front().text;
    }
}

TEST(EditRefused, WhatTheFormatCannotHold) {
    RunRows(kInvalid);
    const params::edit_result r = Edit(kSimple, Set("a", "x", "1\n"));
    EXPECT_EQ(r.refusal, params::edit_refusal::invalid);
}

// A long name is cut short in the message, and control bytes are shown.
TEST(EditRefused, MessagesQuoteNamesShortly) {
    const params::edit_result r =
        Edit(kSimple, Set("a", std::string(100, 'n') + "=", "1"));
    EXPECT_EQ(r.message, "the name \"" + std::string(77, 'n') +
                             "...\" holds \"=\", which would end it");
}

const Row kUnparsed[] = {
    {"a header cut short", "[a\nx = 1\n", Set("a", "x", "2"),
     edit_status::refused,
     "case.conf does not parse to its end (malformed, line 1): Badly formed "
     "line in configuration file: a"},
    {"a line starting with =", "[a]\nx = 1\n= 2\n", Set("a", "x", "2"),
     edit_status::refused,
     "case.conf does not parse to its end (malformed, line 3): Invalid "
     "parameter name in config. file."},
    {"a NUL byte where a line starts", "[a]\nx = 1\n\0y = 2\n"s,
     Set("a", "y", "3"), edit_status::refused,
     "case.conf has a NUL byte on line 3, where the parser stops reading"},
};

TEST(EditRefused, AFileThatDoesNotParseToItsEnd) {
    RunRows(kUnparsed);
    const params::edit_result r = Edit("[a]\nx\n[]\n", Set("a", "x", "2"));
    EXPECT_EQ(r.refusal, params::edit_refusal::unparsed);
    EXPECT_EQ(r.file, kName);
    EXPECT_EQ(r.line, 3u);
}

// Lines without "=" are skipped with a notice, not a stop: they stay.
TEST(EditSet, SkippedLinesStayAsTheyAre) {
    const params::edit_result r =
        Edit("[a]\nnonsense\nx = 1\n", edit_request::unset("a", "x"));
    EXPECT_EQ(r.text, "[a]\nnonsense\n");
}

// ---- Included files --------------------------------------------------------

class EditInclude : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        main = dir.Write("main.conf", kMain);
        dir.Write("inc.conf", "z = 2\nx = 3\n");
        dir.Write("sec.conf", "[b]\nq = 1\n");
        dir.Write("other.conf", "o = 1\n");
    }
    params::edit_result Run(const std::string &before, const edit_request &rq) {
        return Edit(before, rq, true, main);
    }
    // Line 3 brings in inc.conf's parameters, in [a]; line 6 sec.conf,
    // which starts [b], so that line 7 is in [b].
    const std::string kMain = "[a]\nx = 1\ninclude = inc.conf\n[c]\n"
                              "v = 0\ninclude = sec.conf\nw = 5\n";
    params_test::TempDir dir;
    std::string main;
};

TEST_F(EditInclude, AnItemInAnIncludedFileIsEditedThere) {
    const std::string inc = dir / "inc.conf", sec = dir / "sec.conf";
    struct Refusal {
        edit_request request;
        std::string message, file;
        size_t line;
    } rows[] = {
        {Set("a", "x", "9"),
         "\"x\" in [a] is set in " + inc +
             ", line 2, included on line 3: change it there",
         inc, 2},
        {edit_request::unset("a", "z"),
         "\"z\" in [a] is set in " + inc +
             ", line 1, included on line 3: unset it there",
         inc, 1},
        {edit_request::unset_all("b", "q"),
         "\"q\" in [b] is set in " + sec +
             ", line 2, included on line 6: unset it there",
         sec, 2},
        {Set("b", "n", "1"),
         "[b] starts last in " + sec +
             ", line 1, included on line 6: add \"n\" there",
         sec, 1},
        {edit_request::remove_section("b"),
         "[b] has a header in " + sec +
             ", line 1, included on line 6: remove it there",
         sec, 1},
        {Set("c", "n", "1"),
         "[c] ends inside " + sec +
             " (included on line 6), which starts [b] on line 1: edit the "
             "files by hand",
         sec, 1},
        {edit_request::remove_section("c"),
         "[c] ends inside " + sec +
             " (included on line 6), which starts [b] on line 1: edit the "
             "files by hand",
         sec, 1},
    };
    for (const Refusal &row : rows) {
        SCOPED_TRACE(row.message);
        const params::edit_result r = Run(kMain, row.request);
        EXPECT_EQ(r.status, edit_status::refused);
        EXPECT_EQ(r.refusal, params::edit_refusal::in_include);
        EXPECT_EQ(r.message, row.message);
        EXPECT_EQ(r.file, row.file);
        EXPECT_EQ(r.line, row.line);
    }
}

TEST_F(EditInclude, TheEditedFilesOwnItemsAreEdited) {
    const Row rows[] = {
        {"a new parameter after the include line", kMain, Set("a", "n", "1"),
         edit_status::done,
         "[a]\nx = 1\ninclude = inc.conf\nn = 1\n[c]\nv = 0\n"
         "include = sec.conf\nw = 5\n"},
        // The parameter after the include is in the section it starts.
        {"a parameter that an include put in another section", kMain,
         Set("b", "w", "6"), edit_status::done,
         "[a]\nx = 1\ninclude = inc.conf\n[c]\nv = 0\n"
         "include = sec.conf\nw = 6\n"},
        {"an include line changed", kMain, Set("a", "include", "other.conf"),
         edit_status::done,
         "[a]\nx = 1\ninclude = other.conf\n[c]\nv = 0\n"
         "include = sec.conf\nw = 5\n"},
        {"an include line removed", kMain, edit_request::unset("c", "include"),
         edit_status::done,
         "[a]\nx = 1\ninclude = inc.conf\n[c]\nv = 0\nw = 5\n"},
        {"a section with an include inside removed whole",
         "[a]\nx = 1\ninclude = inc.conf\n[d]\n",
         edit_request::remove_section("a"), edit_status::done, "[d]\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const params::edit_result r = Run(row.before, row.request);
        EXPECT_EQ(r.status, row.status) << r.message;
        EXPECT_EQ(r.text, row.expected);
    }
}

TEST_F(EditInclude, IncludesIgnoredAreParametersLikeAnyOther) {
    const params::edit_result r = Edit(kMain, Set("a", "x", "9"), false, main);
    EXPECT_EQ(r.status, edit_status::done) << r.message;
    EXPECT_EQ(r.text, "[a]\nx = 9\ninclude = inc.conf\n[c]\nv = 0\n"
                      "include = sec.conf\nw = 5\n");
}

// The include parameter under another name: changing it changes what is
// included, and the edit is still made; "include" is then a parameter.
TEST_F(EditInclude, TheIncludeNameIsTheCallers) {
    params::edit_options o;
    o.path = main;
    o.include_name = "use";
    const std::string before = "[a]\nuse = inc.conf\ninclude = sec.conf\n";
    const params::edit_result r =
        params::edit(before, Set("a", "use", "other.conf"), o);
    EXPECT_EQ(r.status, edit_status::done) << r.message;
    EXPECT_EQ(r.text, "[a]\nuse = other.conf\ninclude = sec.conf\n");
    const params::edit_result x = params::edit(before, Set("a", "x", "9"), o);
    EXPECT_EQ(x.refusal, params::edit_refusal::in_include) << x.message;
}

TEST_F(EditInclude, AnIncludeThatCannotBeReadIsRefused) {
    const params::edit_result r =
        Run("[a]\ninclude = missing.conf\nx = 1\n", Set("a", "x", "2"));
    EXPECT_EQ(r.status, edit_status::refused);
    EXPECT_EQ(r.refusal, params::edit_refusal::unparsed);
    EXPECT_EQ(r.message, main +
                             " does not parse to its end (cannot open, "
                             "line 2): Unable to open configuration "
                             "file \"" +
                             dir.path() +
                             "/missing.conf\": " + std::strerror(ENOENT));
    EXPECT_EQ(r.file, main);
    EXPECT_EQ(r.line, 2u);
}

// ---- The check of the edited bytes ---------------------------------------

// An include named by the new value that cannot be read: the edited file
// would not parse to its end.
TEST_F(EditInclude, AnEditThatWouldBreakTheFileIsRefused) {
    const params::edit_result r =
        Run(kMain, Set("a", "include", "missing.conf"));
    EXPECT_EQ(r.status, edit_status::refused);
    EXPECT_EQ(r.refusal, params::edit_refusal::unverified);
    EXPECT_EQ(r.message.rfind("the edited file does not parse to its end "
                              "(cannot open, line 3): ",
                              0),
              0u)
        << r.message;
    EXPECT_EQ(r.file, "");
}

// A host hook that renames sections as they are read: the new header reads
// back as another section than the one asked for.
char *Upper(char *name, int) {
    for (char *p = name; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return name;
}

TEST(EditVerify, AnEditThatWouldNotReadBackIsRefused) {
    char *(*const saved)(char *, int) = _unix_to_dos;
    _unix_to_dos = Upper;
    const params::edit_result r = Edit("[a]\nx = 1\n", Set("a", "y", "2"));
    _unix_to_dos = saved;
    EXPECT_EQ(r.status, edit_status::refused);
    EXPECT_EQ(r.refusal, params::edit_refusal::unverified);
    EXPECT_EQ(r.message, "the edit would not give the expected items: item 3 "
                         "would be [A] where [a] was expected");
    EXPECT_EQ(r.text, "");
}

// ---- The C call ------------------------------------------------------------

TEST(EditC, LengthsZeroMeanUpToTheNul) {
    const char text[] = "[a]\nx = 1\n";
    params_edit_input in{};
    in.text = text;
    in.length = std::strlen(text);
    params_edit_request rq{};
    rq.kind = PARAMS_EDIT_SET;
    rq.section = "a";
    rq.name = "xyz";
    rq.name_length = 1; // "x"
    rq.value = "2";
    params_edit_result r;
    ASSERT_EQ(params_edit(&in, &rq, &r), PARAMS_EDIT_DONE) << r.message;
    EXPECT_EQ(std::string(r.text, r.length), "[a]\nx = 2\n");
    EXPECT_EQ(r.text[r.length], '\0');
    EXPECT_EQ(r.message, nullptr);
    params_edit_free(&r);
    EXPECT_EQ(r.text, nullptr);
    EXPECT_EQ(r.length, 0u);
    params_edit_free(&r); // a zeroed result is fine
}

TEST(EditC, MissingPartsAreRefused) {
    const char text[] = "[a]\nx = 1\n";
    params_edit_input in{};
    in.text = text;
    in.length = sizeof text - 1;
    struct {
        const char *name, *value;
        const params_edit_input *input;
        const char *message;
    } rows[] = {
        {nullptr, "1", &in, "no name given"},
        {"x", nullptr, &in, "no value given"},
        {"x", "1", nullptr, "no file given"},
    };
    for (const auto &row : rows) {
        params_edit_request rq{};
        rq.kind = PARAMS_EDIT_SET;
        rq.name = row.name;
        rq.value = row.value;
        params_edit_result r;
        EXPECT_EQ(params_edit(row.input, &rq, &r), PARAMS_EDIT_REFUSED);
        EXPECT_EQ(r.refusal, PARAMS_EDIT_INVALID);
        EXPECT_STREQ(r.message, row.message);
        params_edit_free(&r);
    }
    EXPECT_EQ(params_edit(&in, nullptr, nullptr), PARAMS_EDIT_REFUSED);
}

// The value is not needed to unset, nor the name to remove a section; the
// text may be null when empty, and the file's name defaults.
TEST(EditC, OnlyWhatTheKindNeeds) {
    params_edit_input in{};
    params_edit_request rq{};
    rq.kind = PARAMS_EDIT_REMOVE_SECTION;
    rq.section = "a";
    params_edit_result r;
    EXPECT_EQ(params_edit(&in, &rq, &r), PARAMS_EDIT_NOTHING_TO_DO);
    EXPECT_STREQ(r.message, "[a] is not there");
    params_edit_free(&r);
    in.text = "[a]\n[a";
    in.length = 6;
    rq.kind = PARAMS_EDIT_UNSET;
    rq.name = "x";
    EXPECT_EQ(params_edit(&in, &rq, &r), PARAMS_EDIT_REFUSED);
    EXPECT_STREQ(r.message, "<text> does not parse to its end (malformed, "
                            "line 2): Unexpected EOF in the configuration "
                            "file: a");
    EXPECT_STREQ(r.file, "<text>");
    EXPECT_EQ(r.line, 2u);
    params_edit_free(&r);
}

// Every allocation failing in turn: refused for memory, or done with the
// same bytes as without failures, and nothing left live either way.
TEST(EditC, MemoryRunningOutAtEachAllocation) {
    const std::string before = "x = 0\n[a]\r\nx = 1\r\n[b]\r\ny = 2\r\n";
    const edit_request rows[] = {Set("a", "z", "3"), Set("c", "z", "3"),
                                 edit_request::remove_section("a"),
                                 Set("a", "x", "4")};
    for (const edit_request &rq : rows) {
        SCOPED_TRACE(rq.section + "." + rq.name);
        long calls;
        std::string clean;
        {
            CountingAllocator alloc;
            const params::edit_result r = Edit(before, rq);
            ASSERT_EQ(r.status, edit_status::done) << r.message;
            clean = r.text;
            calls = alloc.calls();
        }
        for (long k = 1; k <= calls + 1; ++k) {
            CountingAllocator alloc;
            params_edit_input in{};
            in.text = before.data();
            in.length = before.size();
            params_edit_request c{};
            c.kind = static_cast<params_edit_kind>(rq.kind);
            c.section = rq.section.c_str();
            c.name = rq.name.c_str();
            c.value = rq.value.c_str();
            params_edit_result r;
            alloc.FailCall(k);
            const params_edit_status s = params_edit(&in, &c, &r);
            if (k <= calls) {
                EXPECT_EQ(s, PARAMS_EDIT_REFUSED) << k;
                EXPECT_EQ(r.refusal, PARAMS_EDIT_OUT_OF_MEMORY) << k;
                EXPECT_EQ(r.text, nullptr);
            } else {
                ASSERT_EQ(s, PARAMS_EDIT_DONE);
                EXPECT_EQ(std::string(r.text, r.length), clean);
            }
            params_edit_free(&r);
            EXPECT_EQ(alloc.live(), 0) << k;
        }
    }
}

} // namespace
