// SPDX-License-Identifier: MIT
#include "completion_values.h"

#include <exception>

#include "params/document.hpp"
#include "params/lint.h"

namespace params_cli {

namespace {

// Supplies completion candidates: rule names straight from the lint library, sections and names
// from parsing the file already given on the command line. FileCompletionValues hands out Values
// as the callback, which finds earlier arguments through Given and loads the document afresh for
// each section or name request. An empty optional means no answer, as when the file or section was
// not given or loading failed.
const std::string *Given(const std::vector<params_tools::GivenArgument> &given,
                         const std::string &name) {
    for (const params_tools::GivenArgument &g : given)
        if (g.name == name)
            return &g.value;
    return nullptr;
}

// The file as `params get` reads it, or nothing: a completion never reads
// standard input, and says nothing of a file that does not parse.
std::optional<params::document> Load(const std::string *file) {
    if (file == nullptr || *file == "-")
        return std::nullopt;
    try {
        return params::document::load(*file);
    } catch (const std::exception &) {
        // The parse error ends here, so completion goes on without an answer.
        return std::nullopt;
    }
}

std::vector<std::string> RuleNames() {
    std::size_t count = 0;
    const params_lint_rule *rules = params_lint_rules(&count);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(rules[i].name);
    return out;
}

std::optional<std::vector<std::string>>
Values(const std::string &what,
       const std::vector<params_tools::GivenArgument> &given) {
    if (what == "RULE")
        return RuleNames();
    if (what != "section" && what != "name")
        return std::nullopt;
    const std::optional<params::document> doc = Load(Given(given, "file"));
    if (!doc)
        return std::nullopt;
    if (what == "section")
        return doc->sections();
    // Names depend on a section, so without one there is no answer even though the file loaded.
    const std::string *section = Given(given, "section");
    if (section == nullptr)
        return std::nullopt;
    return doc->names(*section);
}

} // namespace

params_tools::CompletionValues FileCompletionValues() { return Values; }

} // namespace params_cli
