// SPDX-License-Identifier: MIT
#include "lint.h"

#include <algorithm>
#include <utility>

#include "params/lint.hpp"

namespace params_cli {

LintInput LintInput::File(std::string path) {
    LintInput in;
    in.path = std::move(path);
    return in;
}

// The bytes are owned by the input here; borrowed stays unset, which is how InputOf knows to use
// them.
LintInput LintInput::Bytes(std::string bytes, std::string name) {
    LintInput in;
    in.bytes = std::move(bytes);
    in.name = std::move(name);
    in.is_bytes = true;
    return in;
}

LintInput LintInput::Borrowed(std::string_view bytes, std::string name) {
    LintInput in;
    in.borrowed = bytes;
    in.name = std::move(name);
    in.is_bytes = true;
    return in;
}

std::size_t LintReport::Count(Severity severity) const {
    return static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(), [&](const Problem &p) {
            return p.severity == severity;
        }));
}

// Problems are all kept, even equal ones, while a file name is added only once: {a, x} and then
// {b, x} give {a, x, b}. The order of files matters, since the lint command sorts problems by
// their file's position in it.
void LintReport::Append(LintReport other) {
    all_parsed = all_parsed && other.all_parsed;
    for (Problem &p : other.problems)
        problems.push_back(std::move(p));
    for (std::string &f : other.files)
        if (std::find(files.begin(), files.end(), f) == files.end())
            files.push_back(std::move(f));
}

namespace {

Location LocationOf(params::lint_place place) {
    return Location{std::move(place.file), place.line, place.column};
}

// Takes the finding by value so that its strings can be moved out. Any level other than error
// becomes a warning.
Problem ProblemOf(params::lint_finding f) {
    Problem p;
    p.where = LocationOf(std::move(f.where));
    p.severity = f.level == params::lint_level::error ? Severity::kError
                                                      : Severity::kWarning;
    p.text = std::move(f.text);
    p.rule = std::move(f.rule);
    if (f.related)
        p.related = RelatedLocation{LocationOf(std::move(f.related->where)),
                                    std::move(f.related->text)};
    return p;
}

// The rule set as the library's lists: every rule named once.
params::lint_rules RulesOf(const RuleSet &rules) {
    // Rules marked from_schema go in neither list; the lint command filters the schema's findings
    // by the rule set itself. Each other rule is named in one list or the other, so none is left
    // to the library's own default.
    params::lint_rules out;
    for (const RuleInfo &r : AllRules())
        if (!r.from_schema)
            (rules.IsEnabled(r.name) ? out.enable : out.disable)
                .emplace_back(r.name);
    return out;
}

// The result holds pointers into `in` and copies no text, so `in` must stay alive and unchanged
// until the lint that uses it returns.
params_options InputOf(const LintInput &in) {
    params_options input{};
    if (in.is_bytes) {
        const std::string_view bytes =
            in.borrowed ? *in.borrowed : std::string_view(in.bytes);
        // A null pointer would mean "no text": an empty one still is one.
        input.text = bytes.data() != nullptr ? bytes.data() : "";
        // The length goes along because a borrowed view need not end in a NUL.
        input.length = bytes.size();
        input.name = in.name.c_str();
    } else {
        input.path = in.path.c_str();
    }
    input.ignore_includes = in.follow_includes ? 0 : 1;
    input.max_file_size = in.max_file_size;
    return input;
}

LintReport ReportOf(params::lint_report found) {
    LintReport report;
    for (params::lint_finding &f : found.findings)
        report.problems.push_back(ProblemOf(std::move(f)));
    report.files = std::move(found.files);
    // Any other result clears the flag, and Append keeps it cleared for the whole run, whatever
    // later inputs give.
    report.all_parsed = found.result == params::result::parsed;
    return report;
}

} // namespace

LintReport Lint(const LintInput &in, const RuleSet &rules) {
    return ReportOf(params::lint(InputOf(in), RulesOf(rules)));
}

LintReport Lint(const LintInput &in, const RuleSet &rules,
                const params_options &events) {
    return ReportOf(params::lint(InputOf(in), RulesOf(rules), events));
}

} // namespace params_cli
