/* SPDX-License-Identifier: MIT */
// The lint rules by name, their severities and defaults, and the set of
// rules that a run has turned on.
#ifndef PARAMS_LINT_RULES_H
#define PARAMS_LINT_RULES_H

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace params_lint {

enum class Severity { kError, kWarning };

// The rules' names, for the code that raises them.
namespace rule {
// The parser's own messages.
inline constexpr std::string_view kEmptySectionName = "empty-section-name";
inline constexpr std::string_view kHeaderCutByNewline = "header-cut-by-newline";
inline constexpr std::string_view kHeaderCutByEof = "header-cut-by-eof";
inline constexpr std::string_view kEmptyParameterName = "empty-parameter-name";
inline constexpr std::string_view kLineWithoutEquals = "line-without-equals";
inline constexpr std::string_view kBlankCrLine = "blank-cr-line";
inline constexpr std::string_view kEofInName = "eof-in-name";
inline constexpr std::string_view kCannotOpen = "cannot-open";
inline constexpr std::string_view kOutOfMemory = "out-of-memory";
inline constexpr std::string_view kParserMessage = "parser-message";
inline constexpr std::string_view kIncludeNotFollowed = "include-not-followed";
// Checks on the items.
inline constexpr std::string_view kDuplicateSection = "duplicate-section";
inline constexpr std::string_view kDuplicateName = "duplicate-name";
inline constexpr std::string_view kParameterBeforeHeader =
    "parameter-before-header";
inline constexpr std::string_view kNameBlanksChanged = "name-blanks-changed";
inline constexpr std::string_view kTextAfterHeader = "text-after-header";
inline constexpr std::string_view kContinuationSwallowsLine =
    "continuation-swallows-line";
// Checks on the bytes.
inline constexpr std::string_view kNulByte = "nul-byte";
inline constexpr std::string_view kBomMidFile = "bom-mid-file";
inline constexpr std::string_view kMixedLineEndings = "mixed-line-endings";
inline constexpr std::string_view kCrLineEndings = "cr-line-endings";
} // namespace rule

// "error" or "warning".
std::string_view SeverityName(Severity severity);

struct RuleInfo {
    std::string_view name; // kebab-case, e.g. "duplicate-section"
    Severity severity;
    bool on_by_default;
    std::string_view summary; // one line, for a rule list and for SARIF
};

// Every rule, in the order of the documentation (docs/lint-rules.md).
const std::vector<RuleInfo> &AllRules();

// The rule named `name`, or null.
const RuleInfo *FindRule(std::string_view name);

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

} // namespace params_lint

#endif // PARAMS_LINT_RULES_H
