/* SPDX-License-Identifier: MIT */
// How a lint report is written: text for people (one problem a line and a
// summary, in colour when asked) or SARIF 2.1.0 for tools.
#ifndef PARAMS_CLI_FORMAT_H
#define PARAMS_CLI_FORMAT_H

#include <ostream>
#include <string>

#include "lint.h"

namespace params_cli {

enum class ColourMode { kAuto, kAlways, kNever };

// Whether text output gets colour: always and never as said; auto when the
// output is a terminal and NO_COLOR (`no_color`, null when unset) is unset
// or empty.
bool UseColour(ColourMode mode, bool output_is_terminal, const char *no_color);

// "FILE:LINE:COL: error: TEXT [rule]", control bytes in FILE and TEXT
// escaped (LINE:COL left out for a problem about the whole file).
std::string FormatProblem(const Problem &problem, bool colour);

// "N problems (E errors, W warnings) in M files", in the singular where a
// count is one.
std::string SummaryLine(const LintReport &report);

// Every problem on a line of its own, then the summary.
void WriteText(std::ostream &out, const LintReport &report, bool colour);

// The report as one SARIF 2.1.0 log with one run, every rule of the lint in
// its tool's driver.
void WriteSarif(std::ostream &out, const LintReport &report);

} // namespace params_cli

#endif // PARAMS_CLI_FORMAT_H
