// SPDX-License-Identifier: MIT
#include "rules.h"

#include <algorithm>

namespace params_lint {

std::string_view SeverityName(Severity severity) {
    return severity == Severity::kError ? "error" : "warning";
}

const std::vector<RuleInfo> &AllRules() {
    using S = Severity;
    static const std::vector<RuleInfo> rules = {
        {rule::kEmptySectionName, S::kError, true,
         "a header with an empty name stops the parse"},
        {rule::kHeaderCutByNewline, S::kError, true,
         "a header without \"]\" before the line ends stops the parse"},
        {rule::kHeaderCutByEof, S::kError, true,
         "a header without \"]\" before the end of the file or a NUL byte "
         "stops the parse"},
        {rule::kEmptyParameterName, S::kError, true,
         "a line that starts with \"=\" stops the parse"},
        {rule::kLineWithoutEquals, S::kWarning, true,
         "a line without \"=\" is ignored"},
        {rule::kBlankCrLine, S::kWarning, true,
         "a line holding only a carriage return is ignored as a line "
         "without \"=\""},
        {rule::kEofInName, S::kWarning, true,
         "text that the end of the file or a NUL byte cuts off before any "
         "\"=\" is ignored"},
        {rule::kCannotOpen, S::kError, true, "the file cannot be opened"},
        {rule::kOutOfMemory, S::kError, true, "memory ran out while parsing"},
        {rule::kParserMessage, S::kWarning, true,
         "any other message of the parser (an error when it stopped the "
         "parse)"},
        {rule::kIncludeNotFollowed, S::kError, true,
         "an include that is refused or whose file cannot be opened"},
        {rule::kDuplicateSection, S::kWarning, true,
         "a section header repeated in the same file"},
        {rule::kDuplicateName, S::kWarning, true,
         "a parameter set again in the same section of the same file: the "
         "earlier value is overridden"},
        {rule::kParameterBeforeHeader, S::kWarning, false,
         "a parameter before the first section header"},
        {rule::kNameBlanksChanged, S::kWarning, true,
         "a name holding a tab or a run of blanks, which the parser folds "
         "into one space"},
        {rule::kTextAfterHeader, S::kWarning, true,
         "text after a header's \"]\", which the parser ignores"},
        {rule::kContinuationSwallowsLine, S::kWarning, true,
         "a final backslash that joins a header, comment or empty line to "
         "the line before"},
        {rule::kNulByte, S::kWarning, true,
         "a NUL byte, which ends an item or the whole parse"},
        {rule::kBomMidFile, S::kWarning, true,
         "a byte-order mark that is not at the start of the file"},
        {rule::kMixedLineEndings, S::kWarning, true,
         "lines ending in LF and in CR LF in the same file"},
        {rule::kCrLineEndings, S::kWarning, true,
         "a carriage return without a line feed, which ends no line"},
    };
    return rules;
}

const RuleInfo *FindRule(std::string_view name) {
    const auto &rules = AllRules();
    const auto it =
        std::find_if(rules.begin(), rules.end(),
                     [&](const RuleInfo &r) { return r.name == name; });
    return it != rules.end() ? &*it : nullptr;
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

} // namespace params_lint
