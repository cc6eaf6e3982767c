// SPDX-License-Identifier: MIT
// One lint run: the input parsed and recorded, every check run over the
// recording, and what the rule set enables kept, in file order.
#ifndef PARAMS_LINT_ENGINE_ENGINE_H
#define PARAMS_LINT_ENGINE_ENGINE_H

#include <cstddef>
#include <string>
#include <vector>

#include "lint/checks.h"
#include "lint/rules.h"
#include "params/params.h"

namespace params {
namespace lint_engine {

struct FileSeen {
    std::string name;
    std::size_t id; // the first reading's number
};

struct LintRun {
    // In file order (the file named first, then its includes in the order
    // they were read), each file's by line and column; a file read twice
    // gives a finding once.
    Findings findings;
    std::vector<FileSeen> files; // each display name once, in order met
    params_result result = PARAMS_PARSED;
};

// Lints the input that `input` describes (its handlers unused), handing
// each event of the parse to `events`' handlers too when it is set. Only
// memory running out throws.
LintRun Lint(const params_options &input, const RuleSet &rules,
             const params_options *events = nullptr);

} // namespace lint_engine
} // namespace params

#endif // PARAMS_LINT_ENGINE_ENGINE_H
