/* SPDX-License-Identifier: MIT */
// The checks of the lint, each group over what a parse recorded; Lint()
// runs them all and keeps what the rule set enables.
#ifndef PARAMS_LINT_CHECKS_H
#define PARAMS_LINT_CHECKS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lint.h"
#include "parse_run.h"
#include "source_text.h"

namespace params_lint {

// Appends a problem of `rule`, with the rule's severity.
void AddProblem(std::vector<Problem> *out, std::string_view rule,
                Location where, std::string text,
                std::optional<RelatedLocation> related = std::nullopt);

// The parser's own messages, each as the rule it stands for.
void CheckMessages(const std::vector<ParseMessage> &messages,
                   std::vector<Problem> *out);

// Repeated sections and names, and parameters before any header: the
// items alone.
void CheckItems(const ParsedFile &file, std::vector<Problem> *out);

// What the items' source bytes show: names whose blanks were folded, text
// after a header, continuations into lines that look like no continuation.
void CheckItemTexts(const ParsedFile &file, const SourceText &text,
                    std::vector<Problem> *out);

// The bytes as a whole: NUL bytes, stray byte-order marks, line ends.
void CheckBytes(const ParsedFile &file, const SourceText &text,
                std::vector<Problem> *out);

} // namespace params_lint

#endif // PARAMS_LINT_CHECKS_H
