// SPDX-License-Identifier: MIT
// Shell completion read off the command line's own CLI11 model: the
// scripts for bash, zsh and fish are small shims that hand the words typed
// so far to `PROGRAM __complete WORDS...`, which walks the same App that
// parses the command line and prints what may come next. Nothing about the
// subcommands, options or their values is written twice, so the two
// cannot drift apart.
#ifndef PARAMS_TOOLS_COMPLETION_H
#define PARAMS_TOOLS_COMPLETION_H

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace params_tools {

// The hidden word that asks a program for completions.
inline constexpr const char *kCompleteWord = "__complete";

// Values that the model does not hold: asked with what a positional
// argument or an option's value is (the positional's name, "section" or
// "name"; the option's type name, "RULE") and the positional arguments
// given before it, by name. nullopt: nothing known (the shell completes
// nothing).
struct GivenArgument {
    std::string name;
    std::string value;
};
using CompletionValues = std::function<std::optional<std::vector<std::string>>(
    const std::string &what, const std::vector<GivenArgument> &given)>;

// What may stand at the last of `words` (the words after the program's
// name, the last one being completed, perhaps ""), printed on `out`: a
// first line "files" (the shell completes file names) or "words", then
// each candidate that starts with the last word, a line each. An option
// written "--name=VALUE" is completed whole.
void Complete(const CLI::App &app, const std::vector<std::string> &words,
              const CompletionValues &values, std::ostream &out);

// The completion script of `shell` ("bash", "zsh" or "fish") for the
// programs, which all answer `PROGRAM __complete`.
std::string CompletionScript(const std::string &shell,
                             const std::vector<std::string> &programs);

} // namespace params_tools

#endif // PARAMS_TOOLS_COMPLETION_H
