// SPDX-License-Identifier: MIT
// params lint FILE...: every problem with its place and rule, a summary,
// and status 1 when there is any (--fail-on: any error, or never); 3 when a
// file could not be read or did not parse to its end, as for every subcommand.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "command.h"
#include "format.h"
#include "lint.h"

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

} // namespace

int RunLint(const LintRequest &request) {
    RuleSet rules;
    if (!ChooseRules(request, &rules))
        return kExitUsage;
    LintReport report;
    for (const std::string &file : request.files) {
        LintInput in = LintInput::File(file);
        in.follow_includes = request.read.follow_includes;
        in.max_file_size = MaxFileSize(request.read);
        report.Append(Lint(in, rules));
    }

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
