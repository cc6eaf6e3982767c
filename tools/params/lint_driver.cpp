// SPDX-License-Identifier: MIT
// Runs the lint engine by hand until the params command takes it in:
//   params-lint-driver [--sarif] [--colour=auto|always|never] [--no-include]
//                      [--enable=RULE] [--disable=RULE] FILE...
// Exit status: 0 without problems, 1 with any, 2 for a usage error.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "format.h"
#include "lint.h"

namespace {

// Arguments are folded one by one into an Args, then each file is linted with the finished
// settings and its problems are appended to one report, written once at the end. Since all
// arguments are taken before the first file is linted, an option also applies to files named
// before it. The Take functions print their own error and return false, which main turns into
// status 2 with nothing linted.
struct Args {
    params_lint::RuleSet rules;
    params_lint::ColourMode colour = params_lint::ColourMode::kAuto;
    bool sarif = false;
    bool follow_includes = true;
    std::vector<std::string> files;
};

bool TakeRule(std::string_view name, bool on, params_lint::RuleSet *rules) {
    if (on ? rules->Enable(name) : rules->Disable(name))
        return true;
    std::cerr << "params-lint-driver: "
              << params_lint::RuleSet::UnknownRuleError(name) << '\n';
    return false;
}

bool TakeColour(std::string_view mode, params_lint::ColourMode *colour) {
    using params_lint::ColourMode;
    // The word is checked first, so the last branch below can only mean "never"; a refused word
    // leaves *colour as it was.
    if (mode == "auto" || mode == "always" || mode == "never") {
        *colour = mode == "auto"     ? ColourMode::kAuto
                  : mode == "always" ? ColourMode::kAlways
                                     : ColourMode::kNever;
        return true;
    }
    std::cerr << "params-lint-driver: --colour takes auto, always or never\n";
    return false;
}

bool TakeArg(std::string_view arg, Args *args) {
    // Gives the text after `option`, or an empty view when `arg` does not start with it. An empty
    // value looks the same as no match, so "--enable=" alone falls through to the unknown option
    // error.
    const auto value = [&](std::string_view option) {
        return arg.substr(0, option.size()) == option
                   ? arg.substr(option.size())
                   : std::string_view();
    };
    if (arg == "--sarif")
        args->sarif = true;
    else if (arg == "--no-include")
        args->follow_includes = false;
    else if (!value("--colour=").empty())
        return TakeColour(value("--colour="), &args->colour);
    else if (!value("--enable=").empty())
        return TakeRule(value("--enable="), true, &args->rules);
    else if (!value("--disable=").empty())
        return TakeRule(value("--disable="), false, &args->rules);
    else if (arg.size() > 1 && arg[0] == '-') {
        // A lone "-" is too short to come here and is kept as a file name, while "--" is refused
        // like any unknown option.
        std::cerr << "params-lint-driver: unknown option " << arg << '\n';
        return false;
    } else
        args->files.emplace_back(arg);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    Args args;
    for (int i = 1; i < argc; ++i)
        if (!TakeArg(argv[i], &args))
            return 2;
    if (args.files.empty()) {
        std::cerr << "usage: params-lint-driver [--sarif] "
                     "[--colour=auto|always|never] [--no-include] "
                     "[--enable=RULE] [--disable=RULE] FILE...\n";
        return 2;
    }
    params_lint::LintReport report;
    for (const std::string &file : args.files) {
        params_lint::LintInput in = params_lint::LintInput::File(file);
        in.follow_includes = args.follow_includes;
        report.Append(params_lint::Lint(in, args.rules));
    }
    // The colour choice, the terminal test and NO_COLOR matter to the text form only.
    if (args.sarif)
        params_lint::WriteSarif(std::cout, report);
    else
        params_lint::WriteText(
            std::cout, report,
            params_lint::UseColour(args.colour, isatty(STDOUT_FILENO) != 0,
                                   std::getenv("NO_COLOR")));
    return report.problems.empty() ? 0 : 1;
}
