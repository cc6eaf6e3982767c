// SPDX-License-Identifier: MIT
// An edit shown as a unified diff (set, unset and remove-section
// --dry-run): the shortest change on lines, in hunks as diff -u makes
// them.
#ifndef PARAMS_CLI_UNIFIED_DIFF_H
#define PARAMS_CLI_UNIFIED_DIFF_H

#include <string>

namespace params_cli {

// The change from `before` to `after` as a unified diff of `name` (its
// "---" and "+++" headers both name it): each stretch of changed lines
// with three lines of context, stretches with six or fewer lines between
// them in one hunk, as diff -u has them. Empty when the texts are equal.
// With `colour`, as diff --color paints it: headers bold, hunk ranges
// cyan, removed lines red, added lines green.
std::string UnifiedDiff(const std::string &name, const std::string &before,
                        const std::string &after, bool colour = false);

} // namespace params_cli

#endif // PARAMS_CLI_UNIFIED_DIFF_H
