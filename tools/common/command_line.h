// SPDX-License-Identifier: MIT
// What the command lines of `params` and params-dump share, so that both
// read one grammar: sizes, counts, and how a usage error is told.
#ifndef PARAMS_TOOLS_COMMAND_LINE_H
#define PARAMS_TOOLS_COMMAND_LINE_H

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace params_tools {

// A size: decimal digits, then optionally k, m or g (1024, 1024^2,
// 1024^3 times as many), then optionally b or, after a multiple, ib; in
// either case ("4096", "4k", "4KB", "4KiB", "4096b"). Nothing else, and
// nothing past 2^64 - 1.
std::optional<std::uint64_t> ParseSize(std::string_view text);

// `bytes` as the size grammar writes it most shortly: "256m", "1g",
// "4096" (the largest of g, m and k that divides it).
std::string FormatSize(std::uint64_t bytes);

// A count: decimal digits only, no more than `max`.
std::optional<std::uint64_t> ParseCount(std::string_view text,
                                        std::uint64_t max);

// Rewrite an option's argument as the decimal number it stands for, or
// refuse it with the grammar's reason.
CLI::Validator SizeGrammar();
CLI::Validator CountGrammar(std::uint64_t max);

// An option that takes a SIZE into `*into`, an unsigned integer.
template <class Unsigned>
CLI::Option *AddSizeOption(CLI::App *app, const std::string &names,
                           Unsigned *into, const std::string &description,
                           const std::string &default_text) {
    return app->add_option(names, *into, description)
        ->transform(SizeGrammar())
        ->type_name("SIZE")
        ->default_str(default_text);
}

// An option that takes a count from 0 to INT_MAX into `*into`.
CLI::Option *AddCountOption(CLI::App *app, const std::string &names, int *into,
                            const std::string &description);

// The name of `names` that `word` is nearest to in edit distance, when it
// is near enough to be a slip of the keyboard; nullopt when none is.
std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string> &names);

// "PROGRAM: REASON" and "Try 'COMMAND --help' for more information." on
// standard error.
void PrintUsageError(const std::string &program, const std::string &command,
                     const std::string &reason);

// What a failed parse of `app` (the program `program`) ends with: help
// and version printed, status 0; anything else a usage error that names
// the subcommand whose help to read, status 2.
int ExitForParseError(const CLI::App &app, const CLI::ParseError &error,
                      const std::string &program);

} // namespace params_tools

#endif // PARAMS_TOOLS_COMMAND_LINE_H
