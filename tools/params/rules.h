/* SPDX-License-Identifier: MIT */
// The lint's rules as the command shows them: the library's table
// (params_lint_rules()) in the command's terms, and the set of rules that
// a run has turned on.
#ifndef PARAMS_CLI_RULES_H
#define PARAMS_CLI_RULES_H

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace params_cli {

enum class Severity { kError, kWarning };

// "error" or "warning".
std::string_view SeverityName(Severity severity);

struct RuleInfo {
    std::string_view name; // kebab-case, e.g. "duplicate-section"
    Severity severity;
    bool on_by_default;
    std::string_view summary; // one line, for a rule list and for SARIF
    bool from_schema = false; // a schema's (--schema), not the library's
};

// Every rule, in the order of the library's table, then the schema's.
const std::vector<RuleInfo> &AllRules();

// The rule named `name`, or null.
const RuleInfo *FindRule(std::string_view name);

// The rules as `params lint --help` lists them: a line each, with its
// level, whether it is off by default, and its summary.
std::string RuleList();

// Which rules a run applies: the default ones unless changed.
class RuleSet {
  public:
    RuleSet();

    // Turn a rule on or off. A name that is no rule changes nothing and
    // returns false; UnknownRuleError words it for the user.
    bool Enable(std::string_view name);
    bool Disable(std::string_view name);

    bool IsEnabled(std::string_view name) const;

    static std::string UnknownRuleError(std::string_view name);

  private:
    std::set<std::string, std::less<>> enabled_;
};

} // namespace params_cli

#endif // PARAMS_CLI_RULES_H
