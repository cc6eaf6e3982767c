// SPDX-License-Identifier: MIT
// The lint's rules: the table that params_lint_rules() hands out, each
// rule's place in it, and the set of rules a run applies.
#ifndef PARAMS_LINT_ENGINE_RULES_H
#define PARAMS_LINT_ENGINE_RULES_H

#include <cstddef>
#include <string_view>
#include <vector>

#include "params/lint.h"

namespace params {
namespace lint_engine {

// Each rule by its row in the table (rules.cpp), in the order of
// docs/lint-rules.md.
enum class RuleId : std::size_t {
    // The parser's own messages.
    kEmptySectionName,
    kHeaderCutByNewline,
    kHeaderCutByEof,
    kEmptyParameterName,
    kLineWithoutEquals,
    kBlankCrLine,
    kEofInName,
    kCannotOpen,
    kOutOfMemory,
    kParserMessage,
    kIncludeNotFollowed,
    // Checks on the items.
    kDuplicateSection,
    kDuplicateName,
    kParameterBeforeHeader,
    kNameBlanksChanged,
    kTextAfterHeader,
    kContinuationSwallowsLine,
    // Checks on the bytes.
    kNulByte,
    kBomMidFile,
    kMixedLineEndings,
    kCrLineEndings,
    kCount // not a rule: how many there are
};

inline constexpr std::size_t kRuleCount =
    static_cast<std::size_t>(RuleId::kCount);

const params_lint_rule &RuleOf(RuleId id);

// The rule named `name`, or nothing.
bool FindRule(std::string_view name, RuleId *id);

// Which rules a run applies: the default ones unless changed.
class RuleSet {
  public:
    RuleSet();
    void Set(RuleId id, bool on) { on_[static_cast<std::size_t>(id)] = on; }
    bool Has(RuleId id) const { return on_[static_cast<std::size_t>(id)]; }

  private:
    std::vector<bool> on_;
};

} // namespace lint_engine
} // namespace params

#endif // PARAMS_LINT_ENGINE_RULES_H
