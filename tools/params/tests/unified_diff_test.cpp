// SPDX-License-Identifier: MIT
// The unified diff of --dry-run: its hunks, ranges and colours, and that
// it says what diff -u says of the same two texts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "unified_diff.h"

namespace {

using params_cli::UnifiedDiff;
using params_lint_test::TempDir;

// Expected texts are written out by hand, so these cases run even where the comparison with diff
// -u is skipped.
TEST(UnifiedDiff, HunksWithThreeLinesOfContext) {
    const struct {
        const char *what, *before, *after, *diff;
    } rows[] = {
        {"no change", "a\nb\n", "a\nb\n", ""},
        {"a line in the middle", "1\n2\n3\n4\nx = 1\n5\n6\n7\n8\n",
         "1\n2\n3\n4\nx = 2\n5\n6\n7\n8\n",
         "--- f\n+++ f\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-x = 1\n+x = 2\n 5\n 6\n "
         "7\n"},
        {"the first line", "x = 1\ny = 2\n", "x = 3\ny = 2\n",
         "--- f\n+++ f\n@@ -1,2 +1,2 @@\n-x = 1\n+x = 3\n y = 2\n"},
        {"a line added at the end", "[a]\n", "[a]\nx = 1\n",
         "--- f\n+++ f\n@@ -1 +1,2 @@\n [a]\n+x = 1\n"},
        {"into an empty file", "", "x = 1\n",
         "--- f\n+++ f\n@@ -0,0 +1 @@\n+x = 1\n"},
        {"everything removed", "x = 1\ny = 2\n", "",
         "--- f\n+++ f\n@@ -1,2 +0,0 @@\n-x = 1\n-y = 2\n"},
        {"a last line without newline", "a\nx = 1", "a\nx = 2",
         "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-x = 1\n\\ No newline at end of "
         "file\n+x = 2\n\\ No newline at end of file\n"},
        {"the later of two equal lines removed", "a\nb\nb\nc\n", "a\nb\nc\n",
         "--- f\n+++ f\n@@ -1,4 +1,3 @@\n a\n b\n-b\n c\n"},
        {"changes six lines apart share a hunk",
         "1\nx\n2\n3\n4\n5\n6\n7\ny\n8\n", "1\n2\n3\n4\n5\n6\n7\n8\n",
         "--- f\n+++ f\n@@ -1,10 +1,8 @@\n 1\n-x\n 2\n 3\n 4\n 5\n 6\n 7\n-y\n"
         " 8\n"},
        {"changes seven lines apart do not",
         "1\nx\n2\n3\n4\n5\n6\n7\n8\ny\n9\n", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         "--- f\n+++ f\n@@ -1,5 +1,4 @@\n 1\n-x\n 2\n 3\n 4\n@@ -7,5 +6,4 @@\n"
         " 6\n 7\n 8\n-y\n 9\n"},
    };
    // A failing row does not stop the others, so each failure has to say which row it was.
    for (const auto &row : rows)
        EXPECT_EQ(UnifiedDiff("f", row.before, row.after), row.diff)
            << row.what;
}

TEST(UnifiedDiff, ColoursHeadersRangesAndChangedLines) {
    // Each reset comes before the newline, so no colour runs into the next line, and the context
    // line " a" gets no codes.
    EXPECT_EQ(UnifiedDiff("f", "a\nx\n", "a\ny\n", true),
              "\033[1m--- f\033[0m\n\033[1m+++ f\033[0m\n"
              "\033[36m@@ -1,2 +1,2 @@\033[0m\n a\n"
              "\033[31m-x\033[0m\n\033[32m+y\033[0m\n");
}

// What diff -u prints for the two texts, with both headers naming `name`;
// nullopt-like empty marker when there is no diff to run.
bool SystemDiff(const std::string &before, const std::string &after,
                std::string *out) {
    // Lives until the function returns, so both files exist for as long as diff reads them.
    TempDir dir;
    const std::string a = dir.Write("a", before), b = dir.Write("b", after);
    // The labels replace the file names and times in the headers, which would differ on every run.
    const std::string command =
        "diff -u --label f --label f " + a + " " + b + " 2>/dev/null";
    // A missing diff does not show here: the shell still starts, and its exit status of 127 makes
    // the function return false at the end.
    std::FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char chunk[4096];
    std::size_t got;
    // Appends to what the caller passed, so the string must come in empty.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out->append(chunk, got);
    const int status = pclose(pipe);
    // 0: the same, 1: different; anything else: no diff to compare with.
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

// A configuration file of `lines` lines: sections, parameters, comments
// and blank lines, some of them alike, as files have them.
std::vector<std::string> ConfigLines(std::mt19937 &random, int lines) {
    // Repeated lines give several equally short diffs of the same texts, so the choice among them
    // is tested too.
    static const char *const kAlike[] = {"", "[global]", "; comment",
                                         "include = common.conf"};
    std::vector<std::string> out;
    for (int i = 0; i < lines; ++i) {
        // About one line in four is a repeatable one; the others end in their index i and so are
        // unique in the file.
        if (random() % 4 == 0)
            out.push_back(kAlike[random() % 4]);
        else
            out.push_back("name" + std::to_string(random() % 50) + " = " +
                          std::to_string(i));
    }
    return out;
}

std::string Joined(const std::vector<std::string> &lines, bool final_newline) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // Without the final newline {"a", "b"} gives "a\nb". No lines give an empty text either
        // way.
        if (i + 1 < lines.size() || final_newline)
            text += '\n';
    }
    return text;
}

// Edits as set, unset and remove-section make them, and others: lines
// removed, added and replaced here and there in a file, one to a few at a
// time.
std::vector<std::string> Edited(std::mt19937 &random,
                                std::vector<std::string> lines) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
        // Avoids a modulo by zero once earlier edits have removed every line.
        const std::size_t at = lines.empty() ? 0 : random() % lines.size();
        const std::size_t span = 1 + random() % 3;
        switch (random() % 3) {
        case 0:
            lines.erase(lines.begin() + static_cast<long>(at),
                        lines.begin() + static_cast<long>(
                                            std::min(lines.size(), at + span)));
            break;
        case 1:
            // Inserts before an existing line, so a new last line comes only from an empty list.
            lines.insert(lines.begin() + static_cast<long>(at),
                         "added" + std::to_string(e) + " = x");
            break;
        default:
            if (!lines.empty())
                lines[at] = "changed" + std::to_string(e) + " = y";
        }
    }
    return lines;
}

TEST(UnifiedDiff, SaysWhatDiffDashUSays) {
    std::string probe;
    // These two texts differ, so a working diff must print something; silence counts as having
    // none.
    if (!SystemDiff("a\n", "b\n", &probe) || probe.empty())
        GTEST_SKIP() << "no diff -u to compare with";
    // The fixed seed repeats the same cases on every run, so a reported case number can be found
    // again.
    std::mt19937 random(20261224);
    for (int i = 0; i < 300; ++i) {
        const std::vector<std::string> lines =
            ConfigLines(random, static_cast<int>(random() % 60));
        // About one text in eight lacks its final newline, drawn separately for each side, so that
        // this can be a difference of its own.
        const bool newline_before = random() % 8 != 0;
        const bool newline_after = random() % 8 != 0;
        const std::string before = Joined(lines, newline_before);
        const std::string after = Joined(Edited(random, lines), newline_after);
        std::string expected;
        ASSERT_TRUE(SystemDiff(before, after, &expected));
        // Stops at the first mismatch and prints both texts, enough to replay the case by hand.
        ASSERT_EQ(UnifiedDiff("f", before, after), expected)
            << "case " << i << ", before:\n"
            << before << "\nafter:\n"
            << after;
    }
}

} // namespace
