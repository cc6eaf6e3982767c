// SPDX-License-Identifier: MIT
// The findings of the lint and the checks that make them, each group over
// the parse's events as params::record_each hands them; engine.cpp runs
// them all.
#ifndef PARAMS_LINT_ENGINE_CHECKS_H
#define PARAMS_LINT_ENGINE_CHECKS_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lint/rules.h"
#include "lint/source_text.h"
#include "params/params.h"
#include "params/record.hpp"

namespace params {
namespace lint_engine {

// A place in a file: lines and columns count from 1 as the library's
// locations do; line 0 is the file as a whole.
struct Place {
    std::string file; // the display name
    std::size_t file_id = 0;
    std::size_t line = 0;
    std::size_t column = 0;
};

// The second place that a finding is about, such as the first of two
// headers of the same section.
struct Related {
    Place where;
    std::string text; // what that place is, e.g. "the first header"
};

struct Finding {
    RuleId rule = RuleId::kParserMessage;
    params_lint_level level = PARAMS_LINT_WARNING;
    params_message_code code = PARAMS_MSG_UNKNOWN; // what it stands for
    Place where;
    std::string text; // may hold any byte
    std::optional<Related> related;
};

using Findings = std::vector<Finding>;

// Appends a finding of `rule`, at the rule's level.
void Add(Findings *out, RuleId rule, Place where, std::string text,
         std::optional<Related> related = std::nullopt);

// A parser's message as the lint reads it, from a params_message or a
// params::recorded_message.
struct MessageView {
    params_message_code code = PARAMS_MSG_UNKNOWN;
    int level = 0;
    std::string_view body;    // after the "params:F() - " prefix
    std::string_view subject; // what the text names (params_message's)
    std::string_view detail;
    Place where;
};

// The finding a message stands for, or nothing for one that is no problem
// (progress, the summary after a stop).
std::optional<Finding> FindingOf(const MessageView &m);

// One reading of a file, as the checks see it while the parse runs: its
// number, and the parse as params::record_each holds it at the moment (the
// files so far, the item at hand, the section header it belongs to).
struct FileView {
    const recording &now;
    std::size_t id;

    const recorded_file &file() const { return now.files.at(id); }
    Place At(std::size_t line, std::size_t column) const {
        return Place{file().name, id, line, column};
    }
};

// What the item checks find, each check's apart, in the order the checks
// have always been run (the order findings at one place come in).
struct ItemFindings {
    Findings sections;      // repeated headers
    Findings names;         // repeated names
    Findings before_header; // parameters before any header
};

// Repeated sections and names, and parameters before any header, over the
// items of one reading of a file as they come: a header or a parameter
// before any header is reported at once; a name set again is reported at
// the file's end, when the value that wins (the last) is known. What it
// keeps is a line and column for each section and each name, not the
// items.
class ItemChecks {
  public:
    ItemChecks();
    ~ItemChecks();
    ItemChecks(const ItemChecks &) = delete;
    ItemChecks &operator=(const ItemChecks &) = delete;

    // `header` numbers the section header that `item` comes under, among
    // all the parse's headers so far (the item's own, for a header).
    void Check(const FileView &file, const recorded_item &item,
               std::size_t header, ItemFindings *out);
    void Finish(const FileView &file, ItemFindings *out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// What an item's source bytes show: a name whose blanks were folded, text
// after a header, continuations into lines that look like no continuation.
void CheckItemText(const FileView &file, const recorded_item &item,
                   const SourceText &text, Findings *out);

// The bytes as a whole: NUL bytes, stray byte-order marks, line ends.
void CheckBytes(const FileView &file, const SourceText &text, Findings *out);

} // namespace lint_engine
} // namespace params

#endif // PARAMS_LINT_ENGINE_CHECKS_H
