// SPDX-License-Identifier: MIT
//
// The parser against its reference build: the same unit compiled with
// PARAMS_REFERENCE_SCAN, where every byte goes through the character loops
// and every continuation test walks the line from its start. On generated
// inputs rich in the bytes that matter (blanks, newlines, CR, NUL, "=", "[",
// "]", comment marks, backslashes, multibyte lead bytes, lines around the
// buffer's 1024-byte steps), with a few bytes of any value mixed in (so that
// a fast path that treats one more byte as special differs), in single-byte
// and multibyte code pages, with includes and with allocations failing, both
// must give the same trace (every callback and message, where it was raised,
// and the result), the same allocating calls in the same order, and free
// every block: through pm_process, and through params_parse with locations
// (every item's and message's place, every file event and the status too).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "params/params.h"
#include "support/differential.h"
#include "support/escape.h"
#include "support/rng.h"

namespace {

using params_test::Files;
using params_test::Outcome;

// Runs the library and the reference build on the files and compares,
// through pm_process and through params_parse with locations (from the
// file and from a buffer); returns false on a mismatch (after reporting
// it), so that a loop can stop at the first one.
bool Same(const Files &files, long fail_call = 0, bool fail_reallocs = false) {
    const auto compare = [&](const char *how, const Outcome &fast,
                             const Outcome &ref) {
        if (fast == ref && ref.live == 0)
            return true;
        std::string input;
        for (const auto &f : files)
            input += f.first + ": " + params_test::Escape(f.second) + "\n";
        ADD_FAILURE() << how << ", code page " << params_codepage()
                      << ", multibyte flag " << global_is_multibyte_codepage
                      << ", failing call " << fail_call
                      << (fail_reallocs ? ", reallocs failing" : "")
                      << "\ninput:\n"
                      << input << "optimised:\n"
                      << params_test::Describe(fast) << "reference:\n"
                      << params_test::Describe(ref);
        return false;
    };
    if (!compare("pm_process",
                 params_test::ParseThrough(pm_process, files, 3, fail_call,
                                           fail_reallocs),
                 params_test::ParseThrough(params_reference_process, files, 3,
                                           fail_call, fail_reallocs)))
        return false;
    for (const bool from_buffer : {false, true}) {
        const auto through = [&](params_test::ParseEntry entry) {
            return params_test::ParseCallThrough(entry, files, 3, fail_call,
                                                 fail_reallocs, from_buffer);
        };
        if (!compare(from_buffer ? "params_parse from a buffer"
                                 : "params_parse from the file",
                     through(params_parse), through(params_reference_parse)))
            return false;
    }
    return true;
}

using params_test::Rng;

// One byte in 25 is drawn from all 256 values, the rest from `weighted`:
// inputs made only of the bytes a generator means could never show a fast
// path that gives one more byte a meaning.
char Pick(Rng &rng, const char *weighted, size_t n) {
    if (rng.Below(25) == 0)
        return static_cast<char>(rng.Below(256));
    return weighted[rng.Below(n)];
}

// Bytes weighted towards those the format gives a meaning to, and towards
// lead and trail bytes of the two-byte code pages.
const char kAlphabet[] = "aaaaabbbbcxyz019 \t \t   \n\n\n\r\0"
                         "==[]#;\\\\\\\x81\x9f\xe0\xfc\x40\x5c\xa0\xfe\xff";

std::string RandomBytes(Rng &rng, size_t max_len) {
    std::string s;
    const size_t n = rng.Below(max_len + 1);
    for (size_t i = 0; i < n; ++i)
        s += Pick(rng, kAlphabet, sizeof kAlphabet - 1);
    return s;
}

// A run of ordinary text with some blanks and multibyte characters in it.
std::string Text(Rng &rng, size_t len) {
    static const char plain[] = "abcdefghij0123456789.,/-_@:";
    std::string s;
    while (s.size() < len) {
        const size_t pick = rng.Below(20);
        if (pick == 0)
            s += ' ';
        else if (pick == 1)
            s += '\t';
        else if (pick == 2)
            s += rng.Chance(50) ? "\x81\x5c" : "\x93\x61";
        else
            s += Pick(rng, plain, sizeof plain - 1);
    }
    return s;
}

// A length near one of the buffer's growth points, or a short one.
size_t Length(Rng &rng) {
    static const size_t edges[] = {1018, 1020, 1022, 2042, 2046, 3070};
    if (rng.Chance(25))
        return edges[rng.Below(6)] - 4 + rng.Below(9);
    return rng.Below(40);
}

// How a physical line ends: a newline, with or without a continuation
// backslash before it (and blanks, a CR, a lead byte, doubled backslashes).
std::string LineEnd(Rng &rng) {
    static const char *const ends[] = {
        "\n",
        "\n",
        "\n",
        "\r\n",
        "\\\n",
        " \\\n",
        "\\ \t\n",
        "\\\\\n",
        "\\\r\n",
        "\x81\\\n",
        ("\x81"
         "a\\\n"), // split so that the hex escape ends before the 'a'
        " \\\n\n",
        "\\\n \n",
        "\\",
        "",
        "\\\n\\\n",
        "\0\n",
    };
    return ends[rng.Below(sizeof ends / sizeof ends[0])];
}

// Lines of the format's kinds, with continued and long names and values.
std::string Structured(Rng &rng, int lines) {
    std::string s;
    for (int l = 0; l < lines; ++l) {
        switch (rng.Below(10)) {
        case 0:
            s += std::string(rng.Below(3), ' ') + "[" + Text(rng, Length(rng));
            if (rng.Chance(30))
                s += LineEnd(rng) + Text(rng, Length(rng));
            s += rng.Chance(90) ? "]" : "";
            s += rng.Chance(20) ? " tail \\" : "";
            s += LineEnd(rng);
            break;
        case 1:
            s += rng.Chance(50) ? "# " : "; ";
            s += Text(rng, Length(rng)) + LineEnd(rng);
            break;
        case 2:
            s += std::string(rng.Below(4), rng.Chance(50) ? ' ' : '\t') +
                 LineEnd(rng);
            break;
        case 3:
            s += RandomBytes(rng, 60);
            break;
        default:
            s += std::string(rng.Below(3), '\t') + Text(rng, Length(rng));
            for (size_t c = rng.Below(3); c > 0; --c)
                s += LineEnd(rng) + Text(rng, Length(rng));
            s += rng.Chance(95) ? " = " : "";
            s += Text(rng, Length(rng));
            for (size_t c = rng.Below(4); c > 0; --c)
                s += LineEnd(rng) + Text(rng, Length(rng));
            s += LineEnd(rng);
            break;
        }
    }
    return s;
}

// Backslashes and blank or empty continuation lines: the test answers for
// a text that ends in blanks after an earlier backslash, again and again.
std::string Backslashes(Rng &rng) {
    std::string s = rng.Chance(50) ? "x = " : "[";
    s += Text(rng, rng.Below(8));
    for (size_t n = rng.Below(12); n > 0; --n) {
        const size_t pick = rng.Below(5);
        s += pick == 0   ? "\\"
             : pick == 1 ? " \\"
             : pick == 2 ? "\x81\\"
             : pick == 3 ? "\\ "
                         : "a\\";
    }
    for (size_t n = rng.Below(14); n > 0; --n) {
        const size_t pick = rng.Below(4);
        s += pick == 0 ? "\n" : pick == 1 ? " \n" : pick == 2 ? "\t\n" : "\\\n";
    }
    s += rng.Chance(50) ? "end]\n" : "y = 1\n";
    return s;
}

// A hook with one-, two- and three-byte characters, to reach the walk's
// every branch beyond what the shipped code pages do.
int OddLengths(int c) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == 0xa0)
        return 1;
    if (b == 0xe0)
        return 3;
    return (b >= 0x81 && b <= 0x9f) ? 2 : 0;
}

// The code pages each input is parsed in: -1 stands for OddLengths.
class Differential : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (GetParam() >= 0) {
            ASSERT_TRUE(params_set_codepage(GetParam()));
        } else {
            params_set_codepage(0);
            global_is_multibyte_codepage = 1;
            _skip_multibyte_char = OddLengths;
        }
    }
    void TearDown() override { params_set_codepage(0); }
};

TEST_P(Differential, RandomBytes) {
    Rng rng(1000 + static_cast<std::uint64_t>(GetParam() + 1));
    for (int n = 0; n < 1500; ++n)
        if (!Same({{"random.conf", RandomBytes(rng, 400)}}))
            return;
}

TEST_P(Differential, StructuredLines) {
    Rng rng(2000 + static_cast<std::uint64_t>(GetParam() + 1));
    for (int n = 0; n < 400; ++n)
        if (!Same({{"lines.conf",
                    Structured(rng, 1 + static_cast<int>(rng.Below(12)))}}))
            return;
}

TEST_P(Differential, BackslashesAndBlankContinuations) {
    Rng rng(3000 + static_cast<std::uint64_t>(GetParam() + 1));
    for (int n = 0; n < 1500; ++n)
        if (!Same({{"bs.conf", Backslashes(rng)}}))
            return;
}

TEST_P(Differential, LongContinuedValue) {
    Rng rng(4000 + static_cast<std::uint64_t>(GetParam() + 1));
    for (int n = 0; n < 20; ++n) {
        std::string s = "[s]\nx = ";
        for (size_t l = 200 + rng.Below(200); l > 0; --l)
            s += Text(rng, rng.Below(30)) + LineEnd(rng);
        if (!Same({{"long.conf", s}}))
            return;
    }
}

// Logical lines long enough (a few KB over tens of continued lines) that
// the multibyte walk switches to skipping single-byte text a block at a
// time, with lead bytes, backslash trail bytes and blanks near its ends.
TEST_P(Differential, ManyContinuedLines) {
    Rng rng(4500 + static_cast<std::uint64_t>(GetParam() + 1));
    for (int n = 0; n < 40; ++n) {
        std::string s = "[s]\nx = ";
        for (size_t l = 20 + rng.Below(60); l > 0; --l)
            s += Text(rng, rng.Below(80)) + (rng.Chance(90) ? " \\\n" : "\\\n");
        s += Text(rng, rng.Below(40)) + LineEnd(rng) + "y = 1\n";
        if (!Same({{"many.conf", s}}))
            return;
    }
}

// Once a logical line is long, the multibyte test stops walking; runs of
// lead bytes of every length right before a backslash, starting where the
// last continuation ended or after a character of each kind, with blanks,
// backslashes and blank lines after them, must still be told apart.
TEST_P(Differential, LeadByteRunsAfterALongWalk) {
    const std::string walked = "x = " + std::string(600, 'a') + " \\\n";
    const char *const leads[] = {"\x81", "\xe0", "\xa0"};
    const char *const before[] = {"", " ", "b", "\x81\x5c", "\x81 "};
    const char *const tails[] = {"\\", " \\", "\\ \\", "\\\\", "\\\t"};
    const char *const after[] = {"", "  \n", "\\\n", " \n \\\n"};
    for (const char *lead : leads)
        for (int m = 0; m <= 5; ++m)
            for (const char *b : before)
                for (const char *tail : tails)
                    for (const char *a : after) {
                        std::string line = b;
                        for (int l = 0; l < m; ++l)
                            line += lead;
                        const std::string in = walked + line + tail + "\n" + a +
                                               "c \\\nd\ny = 1\n";
                        if (!Same({{"runs.conf", in}}))
                            return;
                    }
}

TEST_P(Differential, Includes) {
    Rng rng(5000 + static_cast<std::uint64_t>(GetParam() + 1));
    for (int n = 0; n < 150; ++n) {
        const Files files = {
            {"main.conf",
             Structured(rng, 2) + "include = inc.conf\n" + Structured(rng, 3)},
            {"inc.conf", Structured(rng, 4)},
        };
        if (!Same(files))
            return;
    }
}

// Names and values whose last byte lands on each side of a growth point,
// followed by each way a line can end (or by the end of the input).
TEST_P(Differential, GrowthPoints) {
    const std::string ends[] = {"",     "\n",   "\r\n",
                                " ",    "  \n", "\\",
                                "\\\n", "\r",   std::string("\0x\n", 3)};
    for (size_t edge : {size_t{1024}, size_t{2048}, size_t{3072}}) {
        for (size_t len = edge - 8; len <= edge + 4; ++len) {
            for (const std::string &tail : ends) {
                const std::string body(len, 'v');
                const std::string inputs[] = {
                    "x = " + body + tail,    "[" + body + tail + "]\n",
                    "[" + body + "]" + tail, body + tail,
                    body + " = v" + tail,    "x = a \\\n" + body + tail,
                };
                for (const std::string &in : inputs)
                    if (!Same({{"edge.conf", in}}))
                        return;
            }
        }
    }
}

// Values copied a block at a time: every length up to a few blocks and
// across the first two growth points, after names that shift the growth
// point against the blocks, ended by each byte that ends a run (or by the
// end of the input), and runs of blanks that reach a growth point.
TEST_P(Differential, ValueRunsAroundGrowthPoints) {
    const std::string ends[] = {"\n", "\r\n", std::string("\0z\n", 3),
                                "",   "  \n", "\\\n w\n"};
    std::vector<size_t> lengths;
    for (size_t len = 0; len < 140; ++len)
        lengths.push_back(len);
    for (size_t edge : {size_t{1024}, size_t{2048}})
        for (size_t len = edge - 80; len < edge + 80; ++len)
            lengths.push_back(len);
    Rng rng(7000);
    const std::string text = Text(rng, 2200);
    for (const std::string name : {"x", "n a m e"})
        for (const size_t len : lengths)
            for (const std::string &end : ends)
                for (const bool blanks : {false, true}) {
                    const std::string value =
                        blanks ? "v" + std::string(len, ' ') + "w"
                               : text.substr(0, len);
                    if (!Same({{"run.conf",
                                name + " = " + value + end + "y = 1\n"}}))
                        return;
                }
}

// Every allocation failing in turn, on inputs whose lines grow the buffer.
TEST_P(Differential, FailingAllocations) {
    Rng rng(6000 + static_cast<std::uint64_t>(GetParam() + 1));
    for (int n = 0; n < 40; ++n) {
        const Files files = {
            {"main.conf", Structured(rng, 3) + "include = inc.conf\n" +
                              "x = " + Text(rng, 2500) + "\n"},
            {"inc.conf", "y = " + Text(rng, 1500) + "\\\n" + Text(rng, 900) +
                             "\n[" + Text(rng, 1100) + "]\n"},
        };
        for (long k = 1; k <= 9; ++k)
            if (!Same(files, k))
                return;
        if (!Same(files, 0, true))
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(CodePages, Differential,
                         ::testing::Values(0, 932, 936, -1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param < 0
                                        ? std::string("OddLengths")
                                        : "cp" + std::to_string(info.param);
                         });

} // namespace
