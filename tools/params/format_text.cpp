// SPDX-License-Identifier: MIT
#include <string>

#include "format.h"
#include "present.h"
#include "text_util.h"

namespace params_cli {

// Turns a lint report into plain text by mapping each problem to the shared diagnostic form,
// printing them in report order and ending with the counts.
params_tools::Diagnostic DiagnosticOf(const Problem &problem) {
    params_tools::Diagnostic d;
    d.file = problem.where.file;
    d.line = problem.where.line;
    d.column = problem.where.column;
    // Any severity other than kError is shown as a warning.
    d.level = problem.severity == Severity::kError
                  ? params_tools::Level::kError
                  : params_tools::Level::kWarning;
    d.text = problem.text;
    // A problem's related location is not carried over; only the SARIF output has it.
    d.rule = problem.rule;
    return d;
}

std::string SummaryLine(const LintReport &report) {
    return CountOf(report.problems.size(), "problem") + " (" +
           CountOf(report.Count(Severity::kError), "error") + ", " +
           CountOf(report.Count(Severity::kWarning), "warning") + ") in " +
           CountOf(report.files.size(), "file");
}

void WriteText(std::ostream &out, const LintReport &report, bool colour) {
    for (const Problem &p : report.problems)
        out << params_tools::FormatDiagnostic(DiagnosticOf(p), colour) << '\n';
    // Written even when there are no problems, so the output is never empty.
    out << SummaryLine(report) << '\n';
}

} // namespace params_cli
