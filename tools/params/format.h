/* SPDX-License-Identifier: MIT */
// How a lint report is written: text for people (one problem a line, in the
// tools' diagnostic form, and a summary; in colour when asked) or SARIF 2.1.0
// for tools.
#ifndef PARAMS_CLI_FORMAT_H
#define PARAMS_CLI_FORMAT_H

#include <ostream>
#include <string>

#include "lint.h"
#include "present.h"

namespace params_cli {

// The problem as the tools' one diagnostic form has it (present.h):
// "FILE:LINE:COL: error: TEXT [rule]".
params_tools::Diagnostic DiagnosticOf(const Problem &problem);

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
