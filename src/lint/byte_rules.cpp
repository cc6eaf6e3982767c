// SPDX-License-Identifier: MIT
// Checks on a file's bytes as a whole, whatever the items were.
#include <string>
#include <string_view>
#include <vector>

#include "lint/checks.h"
#include "lint/text_util.h"

namespace params {
namespace lint_engine {

namespace {

// Turns a file's raw bytes into findings about NUL bytes, misplaced byte-order marks and line
// ends. CheckBytes runs the checks in a fixed order: the NUL and mark searches scan the bytes
// themselves, then one counting pass fills the LineEnds that both line-end checks read. The checks
// work in byte offsets, which At turns into a line and column of the file, and they append what
// they find to the caller's list.
Place At(const FileView &file, const SourceText &text, std::size_t offset) {
    const LineColumn at = text.At(offset);
    return file.At(at.line, at.column);
}

// Each NUL byte that the parse met, the first of each line (a binary file
// would give one a byte), and always the one that ended the parse.
void CheckNulBytes(const FileView &file, const SourceText &text,
                   Findings *out) {
    const std::string_view bytes = text.bytes();
    const bool ended_at_nul = file.file().stop.at_nul != 0;
    // The last offset to look at: the NUL that stopped the parse, as nothing after it was read, or
    // else the final byte.
    const std::size_t last =
        ended_at_nul ? file.file().stop.offset : bytes.size() - 1;
    // Lines count from 1, so 0 matches no line and the first NUL met is always reported.
    std::size_t reported_line = 0;
    for (std::size_t i = bytes.find('\0');
         i != std::string_view::npos && i <= last && i < bytes.size();
         i = bytes.find('\0', i + 1)) {
        const Place where = At(file, text, i);
        // Tested before the line, so that the ending NUL is reported even after another on its
        // line. With "a\0b\0" and a stop at offset 3, offset 1 gives the "reads on" text and
        // offset 3 this one, with 4 - 3 - 1 = 0 bytes left.
        if (ended_at_nul && i == file.file().stop.offset) {
            Add(out, RuleId::kNulByte, where,
                "NUL byte: the parse ends here, and the remaining " +
                    CountOf(bytes.size() - i - 1, "byte") +
                    " of the file are not read");
        } else if (where.line != reported_line) {
            Add(out, RuleId::kNulByte, where,
                "NUL byte: the parser ends the item here and reads "
                "on after it as from a new line");
        }
        reported_line = where.line;
    }
}

void CheckMidFileBoms(const FileView &file, const SourceText &text,
                      Findings *out) {
    const std::string_view bytes = text.bytes();
    // Starting at offset 1 passes over a mark that opens the file; a second one right behind it,
    // at offset 3, is reported.
    for (std::size_t i = bytes.find("\xEF\xBB\xBF", 1);
         i != std::string_view::npos; i = bytes.find("\xEF\xBB\xBF", i + 3))
        Add(out, RuleId::kBomMidFile, At(file, text, i),
            "byte-order mark (EF BB BF) not at the start of the file: "
            "it is read as ordinary text");
}

// The three kinds are disjoint: a CR LF pair counts once in crlf and in neither of the others. A
// first_ offset stays npos while its count is 0.
struct LineEnds {
    std::size_t lf = 0;   // LF alone
    std::size_t crlf = 0; // CR LF
    std::size_t first_lf = std::string_view::npos;
    std::size_t first_crlf = std::string_view::npos; // the CR's offset
    std::size_t bare_cr = 0;
    std::size_t first_bare_cr = std::string_view::npos;
};

LineEnds CountLineEnds(std::string_view bytes) {
    LineEnds ends;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A pair is counted at its LF, and its offset steps back to the CR. "a\r\nb\n\r" gives
        // first_crlf 1, first_lf 4 and first_bare_cr 5.
        if (bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r') {
            if (ends.crlf++ == 0)
                ends.first_crlf = i - 1;
        } else if (bytes[i] == '\n') {
            if (ends.lf++ == 0)
                ends.first_lf = i;
        } else if (bytes[i] == '\r' &&
                   (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
            if (ends.bare_cr++ == 0)
                ends.first_bare_cr = i;
        }
    }
    return ends;
}

// Reported once, at the first line end of the kind that is rarer (of the
// later kind when both are as many).
void CheckMixedLineEnds(const FileView &file, const SourceText &text,
                        const LineEnds &ends, Findings *out) {
    if (ends.lf == 0 || ends.crlf == 0)
        return;
    // With 2 LF and 5 CR LF this is false, so the first LF is reported and the text says 5 of 7
    // line ends are CR LF.
    const bool crlf_rarer =
        ends.crlf < ends.lf ||
        (ends.crlf == ends.lf && ends.first_crlf > ends.first_lf);
    const std::size_t total = ends.lf + ends.crlf;
    const std::size_t others = crlf_rarer ? ends.lf : ends.crlf;
    Add(out, RuleId::kMixedLineEndings,
        At(file, text, crlf_rarer ? ends.first_crlf : ends.first_lf),
        std::string("this line ends in ") + (crlf_rarer ? "CR LF" : "LF") +
            ", while " + Decimal(others) + " of the file's " +
            CountOf(total, "line end") + (others == 1 ? " is " : " are ") +
            (crlf_rarer ? "LF" : "CR LF"));
}

// Gives one finding however many there are, at the first, with the count in its text.
void CheckBareCrs(const FileView &file, const SourceText &text,
                  const LineEnds &ends, Findings *out) {
    if (ends.bare_cr == 0)
        return;
    Add(out, RuleId::kCrLineEndings, At(file, text, ends.first_bare_cr),
        "carriage return without a line feed, which ends no line "
        "for the parser (" +
            Decimal(ends.bare_cr) + " in this file)");
}

} // namespace

void CheckBytes(const FileView &file, const SourceText &text, Findings *out) {
    // With no bytes, the size() - 1 in CheckNulBytes would wrap around.
    if (text.bytes().empty())
        return;
    CheckNulBytes(file, text, out);
    CheckMidFileBoms(file, text, out);
    const LineEnds ends = CountLineEnds(text.bytes());
    CheckMixedLineEnds(file, text, ends, out);
    CheckBareCrs(file, text, ends, out);
}

} // namespace lint_engine
} // namespace params
