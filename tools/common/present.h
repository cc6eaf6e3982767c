// SPDX-License-Identifier: MIT
// How the tools tell people about a problem: one form for every
// diagnostic of every subcommand, and one escaping of the bytes in it.
//
//   FILE:LINE:COL: error: TEXT [rule]
//
// LINE:COL are left out for a problem about a whole file, [rule] for one
// that no lint rule names (an edit refused, a write that failed). Control
// bytes in the file name and the text are escaped, so that a diagnostic
// stays on one line and cannot move a terminal's cursor.
#ifndef PARAMS_TOOLS_PRESENT_H
#define PARAMS_TOOLS_PRESENT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace params_tools {

enum class Level { kError, kWarning, kNote };

// "error", "warning", "note".
std::string_view LevelName(Level level);

struct Diagnostic {
    std::string file;       // as the user named it, or "<stdin>"
    std::size_t line = 0;   // 0: the file as a whole
    std::size_t column = 0; // 0: the line as a whole
    Level level = Level::kError;
    std::string text; // bytes as they are; escaped when formatted
    std::string rule; // empty: none
};

// Tab, CR and LF as \t, \r and \n, every other control byte (and DEL) as
// \xHH; with `backslashes`, a backslash as \\ as well, so that a field of
// a listing reads back unambiguously. Every other byte, non-ASCII ones
// included, as it is.
std::string EscapeControls(std::string_view bytes, bool backslashes = false);

// The diagnostic as one line, without its newline; in colour (bold place,
// red error, yellow warning) when asked.
std::string FormatDiagnostic(const Diagnostic &d, bool colour = false);

// Writes the diagnostic and a newline to `out`, after flushing standard
// output, so that a terminal (or 2>&1) shows it where it arose.
void PrintDiagnostic(std::FILE *out, const Diagnostic &d);

// Whether text output gets colour for --color=MODE ("auto", "always",
// "never"): auto when the output is a terminal and NO_COLOR (`no_color`,
// null when unset) is unset or empty.
bool UseColour(std::string_view mode, bool output_is_terminal,
               const char *no_color);

} // namespace params_tools

#endif // PARAMS_TOOLS_PRESENT_H
