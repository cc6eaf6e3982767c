// SPDX-License-Identifier: MIT
// params lint FILE...: every problem with its place and rule, a summary,
// and status 1 when there is any (--fail-on: any error, or never); 3 when a
// file could not be read or did not parse to its end, as for every subcommand.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <tuple>

#include "command.h"
#include "file_edit.h"
#include "format.h"
#include "lint.h"
#include "parser_diagnostic.h"
#include "read_files.h"
#include "schema_use.h"

namespace params_cli {

namespace {

// The rule set the command line asks for; false (after saying why) when
// it names a rule that does not exist.
bool ChooseRules(const LintRequest &request, RuleSet *rules) {
    for (const std::string &name : request.enable)
        if (!rules->Enable(name)) {
            std::cerr << RuleSet::UnknownRuleError(name) << '\n';
            return false;
        }
    for (const std::string &name : request.disable)
        if (!rules->Disable(name)) {
            std::cerr << RuleSet::UnknownRuleError(name) << '\n';
            return false;
        }
    return true;
}

// Whether the findings make the status 1 under --fail-on.
bool Fails(const LintReport &report, const std::string &fail_on) {
    if (fail_on == "never")
        return false;
    if (fail_on == "error")
        return report.Count(Severity::kError) > 0;
    return !report.problems.empty();
}

// The schema's findings that the rules keep.
void AddSchemaFindings(std::vector<Problem> found, const RuleSet &rules,
                       LintReport *report) {
    for (Problem &p : found)
        if (rules.IsEnabled(p.rule))
            report->problems.push_back(std::move(p));
}

// The problems in file order (the files as the report met them), each
// file's by line and column, the lint's before the schema's at one place.
void SortByPlace(LintReport *report) {
    const auto rank = [&](const Problem &p) {
        const auto it =
            std::find(report->files.begin(), report->files.end(), p.where.file);
        return std::make_tuple(it - report->files.begin(), p.where.line,
                               p.where.column);
    };
    std::stable_sort(
        report->problems.begin(), report->problems.end(),
        [&](const Problem &a, const Problem &b) { return rank(a) < rank(b); });
}

} // namespace

int RunLint(const LintRequest &request) {
    RuleSet rules;
    if (!ChooseRules(request, &rules))
        return kExitUsage;
    LintReport report;
    for (const std::string &file : request.files) {
        bool failed = false;
        const std::optional<Schema> schema =
            SchemaFor(file, request.schema, &failed);
        if (failed)
            return kExitUsage;
        // With a schema, it validates the lint's parse as it runs: the
        // file (or standard input, which can be read once only) is read
        // once.
        LintInput in = LintInput::File(file);
        in.follow_includes = request.read.follow_includes;
        in.max_file_size = MaxFileSize(request.read);
        std::vector<Problem> found;
        report.Append(schema ? schema->LintWith(in, rules, &found)
                             : Lint(in, rules));
        AddSchemaFindings(std::move(found), rules, &report);
    }
    SortByPlace(&report);

    if (request.sarif) {
        WriteSarif(std::cout, report);
    } else {
        const bool colour = params_tools::UseColour(
            request.color, isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR"));
        WriteText(std::cout, report, colour);
    }
    std::cout.flush();
    if (!report.all_parsed)
        return kExitUnreadable;
    return Fails(report, request.fail_on) ? kExitNotFound : kExitFound;
}

} // namespace params_cli
