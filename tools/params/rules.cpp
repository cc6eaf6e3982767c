// SPDX-License-Identifier: MIT
#include "rules.h"

#include <algorithm>

#include "params/lint.h"
#include "schema_rules.h"

namespace params_cli {

// Merges the lint library's rule table and the schema rules into one list, and keeps a run's
// choice of which are on. AllRules() is the single source: lookup, the help text, the default set
// and the unknown-rule message all read it. A RuleSet starts from the defaults, and Enable and
// Disable check a name against that list before they touch the set.
std::string_view SeverityName(Severity severity) {
    return severity == Severity::kError ? "error" : "warning";
}

// Built once, on the first call, and not changed after that, so the pointers FindRule() hands out
// stay valid. Names and summaries are views of the tables' own strings, not copies, so those
// strings must outlive the list.
const std::vector<RuleInfo> &AllRules() {
    static const std::vector<RuleInfo> rules = [] {
        std::size_t count = 0;
        const params_lint_rule *table = params_lint_rules(&count);
        std::vector<RuleInfo> out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(RuleInfo{
                table[i].name,
                table[i].level == PARAMS_LINT_ERROR ? Severity::kError
                                                    : Severity::kWarning,
                table[i].on_by_default != 0, table[i].summary});
        for (const SchemaRuleRow &row : kSchemaRules)
            out.push_back(RuleInfo{
                row.name, row.error ? Severity::kError : Severity::kWarning,
                true, row.summary, true});
        return out;
    }();
    return rules;
}

const RuleInfo *FindRule(std::string_view name) {
    const auto &rules = AllRules();
    const auto it =
        std::find_if(rules.begin(), rules.end(),
                     [&](const RuleInfo &r) { return r.name == name; });
    return it != rules.end() ? &*it : nullptr;
}

std::string RuleList() {
    std::size_t width = 0;
    for (const RuleInfo &r : AllRules())
        width = std::max(width, r.name.size());
    std::string text = "Rules (level, and whether on by default; the "
                       "schema-* ones with a schema):\n";
    for (const RuleInfo &r : AllRules()) {
        std::string level(SeverityName(r.severity));
        if (!r.on_by_default)
            level += ", off";
        // Both pads come from lengths: names fill the longest name plus two, levels fill 14, so
        // "warning, off" (12) gets two spaces and "error" (5) gets nine.
        text += "  " + std::string(r.name) +
                std::string(width + 2 - r.name.size(), ' ') + level +
                std::string(level.size() < 14 ? 14 - level.size() : 1, ' ') +
                std::string(r.summary) + "\n";
    }
    return text;
}

RuleSet::RuleSet() {
    for (const RuleInfo &r : AllRules())
        if (r.on_by_default)
            enabled_.emplace(r.name);
}

bool RuleSet::Enable(std::string_view name) {
    if (FindRule(name) == nullptr)
        return false;
    enabled_.emplace(name);
    return true;
}

bool RuleSet::Disable(std::string_view name) {
    if (FindRule(name) == nullptr)
        return false;
    // std::set::erase takes a string_view key only from C++23, hence the find first. A rule that
    // is already off still returns true.
    const auto it = enabled_.find(name);
    if (it != enabled_.end())
        enabled_.erase(it);
    return true;
}

bool RuleSet::IsEnabled(std::string_view name) const {
    return enabled_.find(name) != enabled_.end();
}

std::string RuleSet::UnknownRuleError(std::string_view name) {
    std::string text = "unknown rule \"" + std::string(name) + "\" (rules:";
    for (const RuleInfo &r : AllRules())
        text += " " + std::string(r.name);
    return text + ")";
}

} // namespace params_cli
