// SPDX-License-Identifier: MIT
#include "lint/rules.h"

namespace params {
namespace lint_engine {

namespace {

// A row's level is the rule's usual one. ParserMessage() replaces it for parser-message: an error
// when the message's level is 0, a warning otherwise.
constexpr params_lint_level E = PARAMS_LINT_ERROR;
constexpr params_lint_level W = PARAMS_LINT_WARNING;

// Row i is RuleId i; docs/lint-rules.md and the man page are checked
// against it.
constexpr params_lint_rule kRules[] = {
    {"empty-section-name", E, 1, "a header with an empty name stops the parse"},
    {"header-cut-by-newline", E, 1,
     "a header without \"]\" before the line ends stops the parse"},
    {"header-cut-by-eof", E, 1,
     "a header without \"]\" before the end of the file or a NUL byte "
     "stops the parse"},
    {"empty-parameter-name", E, 1,
     "a line that starts with \"=\" stops the parse"},
    {"line-without-equals", W, 1, "a line without \"=\" is ignored"},
    {"blank-cr-line", W, 1,
     "a line holding only a carriage return is ignored as a line without "
     "\"=\""},
    {"eof-in-name", W, 1,
     "text that the end of the file or a NUL byte cuts off before any \"=\" "
     "is ignored"},
    {"cannot-open", E, 1, "the file cannot be opened"},
    {"out-of-memory", E, 1, "memory ran out while parsing"},
    {"parser-message", W, 1,
     "any other message of the parser (an error when it stopped the parse)"},
    {"include-not-followed", E, 1,
     "an include that is refused or whose file cannot be opened"},
    {"duplicate-section", W, 1, "a section header repeated in the same file"},
    {"duplicate-name", W, 1,
     "a parameter set again in the same section of the same file: the "
     "earlier value is overridden"},
    {"parameter-before-header", W, 0,
     "a parameter before the first section header"},
    {"name-blanks-changed", W, 1,
     "a name holding a tab or a run of blanks, which the parser folds into "
     "one space"},
    {"text-after-header", W, 1,
     "text after a header's \"]\", which the parser ignores"},
    {"continuation-swallows-line", W, 1,
     "a final backslash that joins a header, comment or empty line to the "
     "line before"},
    {"nul-byte", W, 1, "a NUL byte, which ends an item or the whole parse"},
    {"bom-mid-file", W, 1,
     "a byte-order mark that is not at the start of the file"},
    {"mixed-line-endings", W, 1,
     "lines ending in LF and in CR LF in the same file"},
    {"cr-line-endings", W, 1,
     "a carriage return without a line feed, which ends no line"},
};
// This counts the rows but can't see their order: two rows swapped still compile, and RuleOf()
// then gives findings the wrong name. A new rule needs its enumerator before kCount and its row at
// the same position.
static_assert(sizeof kRules / sizeof kRules[0] == kRuleCount,
              "a row for every rule");

} // namespace

// The index is not checked, so `id` must be a real rule: kCount would read past the last row. The
// row is static, which lets CFinding() hand out its name without a copy.
const params_lint_rule &RuleOf(RuleId id) {
    return kRules[static_cast<std::size_t>(id)];
}

// The match is exact, case included. `*id` is written only when a row matches, so a caller must
// look at the result before reading it, as Apply() does.
bool FindRule(std::string_view name, RuleId *id) {
    for (std::size_t i = 0; i < kRuleCount; ++i)
        if (name == kRules[i].name) {
            *id = static_cast<RuleId>(i);
            return true;
        }
    return false;
}

// Starts from the table's on_by_default column, which leaves only parameter-before-header off.
// Run() then applies the enable list before the disable list, so a rule named in both ends up off.
RuleSet::RuleSet() : on_(kRuleCount) {
    for (std::size_t i = 0; i < kRuleCount; ++i)
        on_[i] = kRules[i].on_by_default != 0;
}

} // namespace lint_engine
} // namespace params

// No row marks the table's end, so a caller that passes a null `count` has to know the length some
// other way.
extern "C" const params_lint_rule *params_lint_rules(size_t *count) {
    if (count != nullptr)
        *count = params::lint_engine::kRuleCount;
    return params::lint_engine::kRules;
}

// Null is turned away first, since a string_view can't be made from a null pointer.
extern "C" const params_lint_rule *params_lint_rule_named(const char *name) {
    params::lint_engine::RuleId id;
    if (name == nullptr || !params::lint_engine::FindRule(name, &id))
        return nullptr;
    return &params::lint_engine::RuleOf(id);
}

// Any value other than PARAMS_LINT_ERROR reads as "warning".
extern "C" const char *params_lint_level_name(params_lint_level level) {
    return level == PARAMS_LINT_ERROR ? "error" : "warning";
}
