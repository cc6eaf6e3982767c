// SPDX-License-Identifier: MIT
// `params fmt`'s core: a file's layout made regular without changing what
// it means, every result read back before it is given out.
#ifndef PARAMS_CLI_FORMAT_LAYOUT_H
#define PARAMS_CLI_FORMAT_LAYOUT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace params_cli {

struct LayoutStyle {
    // Around a parameter's "=": "name = value" (spaced), "name=value"
    // (tight), or the blanks the line has (keep).
    enum class Equals { kSpaced, kTight, kKeep };
    Equals equals = Equals::kSpaced;
    // The blanks before a parameter under a header: this many spaces, or,
    // when negative, the indentation most of the file's such parameters
    // have (parameters before any header are not indented).
    int indent = -1;
};

struct Formatted {
    std::string text; // the new bytes; the old ones when refused
    // Why the file is left as it is (empty when formatted): the layout
    // would have changed what it means, at `line` of the old file.
    std::string refusal;
    std::size_t line = 0;
};

// `text` with its layout made regular: parameters indented alike, one
// blank line at most between items and one before each header (before
// the comment lines right above it), no blank line at the top or the end,
// no trailing blanks outside a continued line, the file's most common line
// end (LF or CR LF) on every line it rewrites, and a final one. Lines it
// does not understand (skipped lines, lines holding a NUL byte, what
// follows a NUL byte that ended the parse or an error that stopped it) and
// the lines that continue an item are left byte for byte.
Formatted FormatLayout(std::string_view text, const LayoutStyle &style);

// Why `after` does not mean what `before` means, read as the formatter
// reads them (includes are parameters): empty when both give the same
// sections and parameters, names and values, in the same order, the same
// messages (a skipped line of blanks aside) and the same end. *line: where
// in `before` they part.
std::string MeaningChange(std::string_view before, std::string_view after,
                          std::size_t *line);

} // namespace params_cli

#endif // PARAMS_CLI_FORMAT_LAYOUT_H
