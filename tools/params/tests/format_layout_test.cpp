// SPDX-License-Identifier: MIT
// params fmt's layout: what each rule does, what it leaves alone, that a
// second run changes nothing, and that every file of the examples and the
// corpus keeps its meaning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "format_layout.h"

using namespace std::string_literals;

namespace {

using params_cli::FormatLayout;
using params_cli::LayoutStyle;

// Checks the formatter through two calls: FormatLayout, which returns the new text and a refusal,
// and MeaningChange, which compares two texts as the parser reads them. Style builds the options
// for the calls; its default indent of -1 leaves the choice to the text, as the row that mixes two
// blanks and a tab shows. One table compares exact output bytes, a second pins the reason and the
// line that MeaningChange gives. The last test runs both functions over files from disk, where no
// expected output is written down and the meaning check takes its place.
LayoutStyle Style(LayoutStyle::Equals equals = LayoutStyle::Equals::kSpaced,
                  int indent = -1) {
    LayoutStyle s;
    s.equals = equals;
    s.indent = indent;
    return s;
}

TEST(FormatLayout, TableOfLayouts) {
    using E = LayoutStyle::Equals;
    const struct {
        const char *what;
        // These are std::string and not char pointers because some rows hold a NUL. Their literals
        // carry the s suffix, which keeps the full length: "a=x\0y  \nb=2\n"s has 12 bytes, while
        // the plain literal would convert to the three bytes before the NUL.
        std::string in, out;
        LayoutStyle style;
    } rows[] = {
        {"already formatted", "a = 1\n\n[s]\n  b = 2\n",
         "a = 1\n\n[s]\n  b = 2\n", Style()},
        {"blanks around =", "a=1\nb   =\t2\nc=\n", "a = 1\nb = 2\nc =\n",
         Style()},
        {"tight", "a = 1\nb   =\t2\nc =\n", "a=1\nb=2\nc=\n", Style(E::kTight)},
        {"keep", "a  =1  \n", "a  =1\n", Style(E::kKeep)},
        {"a name's inner blanks stay", "a  b=1\n", "a  b = 1\n", Style()},
        {"the indent most parameters have", "[s]\n  a=1\n\tb=2\n  c=3\n",
         "[s]\n  a = 1\n  b = 2\n  c = 3\n", Style()},
        {"none before any header", "  top = 1\n[s]\nb = 2\n",
         "top = 1\n\n[s]\nb = 2\n", Style()},
        {"--indent", "[s]\na=1\n", "[s]\n    a = 1\n", Style(E::kSpaced, 4)},
        {"headers start their line", "a = 1\n   [ s ]  \n", "a = 1\n\n[ s ]\n",
         Style()},
        {"blank lines: none at the top or end, one in a row",
         "\n\n\na = 1\n\n\n\nb = 2\n\n\n", "a = 1\n\nb = 2\n", Style()},
        {"one before a header, above its comments",
         "a = 1\n# the section\n; more\n[s]\nb = 2\n",
         "a = 1\n\n# the section\n; more\n[s]\nb = 2\n", Style()},
        {"a comment apart from the header stays with what is above",
         "a = 1\n# about a\n\n\n[s]\n", "a = 1\n# about a\n\n[s]\n", Style()},
        {"comments keep their indent, lose trailing blanks",
         "  # note  \n[s]\n", "  # note\n[s]\n", Style()},
        {"a final line end", "[s]\na = 1", "[s]\na = 1\n", Style()},
        {"CR LF kept where most lines have it", "a=1\r\n[s]\r\nb=2\n\r\n\r\n",
         "a = 1\r\n\r\n[s]\r\nb = 2\r\n", Style()},
        {"LF where most have it", "a=1\n[s]\r\nb=2\n", "a = 1\n\n[s]\nb = 2\n",
         Style()},
        {"a continued value's lines stay, blanks before \\ too",
         "[s]\n  a =  x  \\\n   y  \n  b=1\n",
         "[s]\n  a = x  \\\n   y  \n  b = 1\n", Style()},
        {"a continued name keeps its CR LF", "q\\\r\n r = 3\n",
         "q\\\r\n r = 3\n", Style()},
        {"a last backslash gets no line end", "a = x \\", "a = x \\", Style()},
        {"a skipped line is copied, and ends as it did", "a=1\nno equals  ",
         "a = 1\nno equals  ", Style()},
        {"a stray backslash's line is copied", "\\ a=1\n", "\\ a=1\n", Style()},
        {"after a NUL that ends the parse, all is copied", "a=1\n\0b=2\n\n\n"s,
         "a = 1\n\0b=2\n\n\n"s, Style()},
        {"a line holding a NUL is copied", "a=x\0y  \nb=2\n"s,
         "a=x\0y  \nb = 2\n"s, Style()},
        {"after an error that stops the parse, all is copied",
         "a=1\n[bad\nb=2\n\n\n", "a = 1\n[bad\nb=2\n\n\n", Style()},
        {"the byte-order mark stays first", "\xEF\xBB\xBF\n\na=1\n",
         "\xEF\xBB\xBF"
         "a = 1\n",
         Style()},
        {"empty", "", "", Style()},
        {"blank alone", "\n \n", "", Style()},
    };
    for (const auto &row : rows) {
        const params_cli::Formatted once = FormatLayout(row.in, row.style);
        // Broken input must not be refused either: for "[bad" the part that cannot be parsed is
        // copied, and the refusal stays empty.
        EXPECT_EQ(once.refusal, "") << row.what;
        EXPECT_EQ(once.text, row.out) << row.what;
        // The first run's output goes back in with the same style, so two rules that undo each
        // other's work show up here.
        EXPECT_EQ(FormatLayout(once.text, row.style).text, once.text)
            << row.what << ": a second run changes it";
    }
}

TEST(FormatLayout, MeaningChangeNamesWhatDiffers) {
    const struct {
        std::string before, after, why;
        std::size_t line;
    } rows[] = {
        {"a = 1\n", "a = 1\n", "", 0},
        {"\n\n[s]\na = 1\n", "[s]\na = 2\n", "the value of \"a\" would change",
         4},
        {"[s]\na = 1\n", "[t]\na = 1\n", "the name \"s\" would read as \"t\"",
         1},
        {"a = 1\nb = 2\n", "a = 1\n", "the number of items would change", 2},
        {"a = 1\nx\n", "a = 1\ny\n", "the parse's messages would change", 2},
        {"a = 1\r\n\r\n", "a = 1\r\n", "", 0}, // a skipped line of a CR
        {"a = 1\n[", "a = 1\n", "the parse's messages would change", 2},
        {"a = 1\n\0b = 2\n"s, "a = 1\n", "the parse would end otherwise", 0},
    };
    for (const auto &row : rows) {
        // No row expects 99, so a call that leaves `line` unset fails, also in the rows where 0 is
        // due.
        std::size_t line = 99;
        EXPECT_EQ(params_cli::MeaningChange(row.before, row.after, &line),
                  row.why)
            << row.before;
        EXPECT_EQ(line, row.line) << row.before;
    }
}

// The files of the examples and of the corpus (other projects' files):
// formatted, each means what it meant, and formatting it again changes
// nothing. A refusal would be a fault here: none of them needs one.
TEST(FormatLayout, KeepsTheMeaningOfRealFiles) {
    std::size_t seen = 0;
    for (const char *dir : {PARAMS_SOURCE_DIR "/examples", PARAMS_CORPUS_DIR}) {
        // A directory that is not there is passed over, so the test can run with one of the two;
        // the count at the end catches the case where neither gave a file.
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto &entry :
             std::filesystem::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".conf" && ext != ".ini"))
                continue;
            // Binary mode keeps CR LF and other bytes as they are on disk, which the layout rules
            // depend on.
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator make this a variable; without them
            // the line would declare a function.
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            const params_cli::Formatted once = FormatLayout(bytes, Style());
            EXPECT_EQ(once.refusal, "") << entry.path();
            std::size_t line = 0;
            EXPECT_EQ(params_cli::MeaningChange(bytes, once.text, &line), "")
                << entry.path();
            EXPECT_EQ(FormatLayout(once.text, Style()).text, once.text)
                << entry.path();
            ++seen;
        }
    }
    // Without this the test would pass with nothing checked if the paths were wrong.
    EXPECT_GT(seen, 0u);
}

} // namespace
