// SPDX-License-Identifier: MIT
#include <string>

#include "format.h"
#include "text_util.h"

namespace params_cli {

namespace {

const char kBold[] = "\x1b[1m";
const char kRed[] = "\x1b[1;31m";
const char kYellow[] = "\x1b[1;33m";
const char kReset[] = "\x1b[0m";

std::string Painted(const std::string &text, const char *style, bool colour) {
    return colour ? style + text + kReset : text;
}

std::string PlaceOf(const Location &where) {
    std::string place = EscapeControls(where.file) + ":";
    if (where.line != 0)
        place += std::to_string(where.line) + ":" +
                 std::to_string(where.column) + ":";
    return place;
}

} // namespace

bool UseColour(ColourMode mode, bool output_is_terminal, const char *no_color) {
    switch (mode) {
    case ColourMode::kAlways:
        return true;
    case ColourMode::kNever:
        return false;
    case ColourMode::kAuto:
        break;
    }
    return output_is_terminal && (no_color == nullptr || *no_color == '\0');
}

std::string FormatProblem(const Problem &problem, bool colour) {
    const bool error = problem.severity == Severity::kError;
    return Painted(PlaceOf(problem.where), kBold, colour) + " " +
           Painted(std::string(SeverityName(problem.severity)) + ":",
                   error ? kRed : kYellow, colour) +
           " " + EscapeControls(problem.text) + " [" + problem.rule + "]";
}

std::string SummaryLine(const LintReport &report) {
    return CountOf(report.problems.size(), "problem") + " (" +
           CountOf(report.Count(Severity::kError), "error") + ", " +
           CountOf(report.Count(Severity::kWarning), "warning") + ") in " +
           CountOf(report.files.size(), "file");
}

void WriteText(std::ostream &out, const LintReport &report, bool colour) {
    for (const Problem &p : report.problems)
        out << FormatProblem(p, colour) << '\n';
    out << SummaryLine(report) << '\n';
}

} // namespace params_cli
