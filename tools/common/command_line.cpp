// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "exit_status.h"

namespace params_tools {

namespace {

// The shift that a size's unit stands for, or nullopt for a unit that is
// not one. The text is lower case.
std::optional<int> UnitShift(std::string_view unit) {
    // No unit and "b" both mean plain bytes, a shift by 0. Settling the empty case here also keeps
    // front() below from reading an empty view.
    if (unit.empty() || unit == "b")
        return 0;
    static constexpr std::string_view kMultiples = "kmg";
    // The place of the letter in the list gives the power of 1024, so the order of the letters
    // matters: k is at 0, m at 1 and g at 2.
    const size_t at = kMultiples.find(unit.front());
    if (at == std::string_view::npos)
        return std::nullopt;
    unit.remove_prefix(1);
    // For "mib", `at` is 1 and "ib" is left, so the shift is (1 + 1) * 10 = 20. Anything else
    // after the letter, as in "mx", is refused.
    if (unit.empty() || unit == "b" || unit == "ib")
        return static_cast<int>(at + 1) * 10;
    return std::nullopt;
}

// The cast to unsigned char is needed because std::tolower is undefined for a negative char, which
// a byte above 127 can be.
std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The edits that turn `a` into `b`: a letter put in, taken out, changed,
// or two neighbours swapped ("lits" is one from "list").
size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance from the first i letters of `a` to the first j of `b`. The
    // additional row and column stand for the empty prefix, which is i removals or j insertions
    // away.
    std::vector<std::vector<size_t>> d(a.size() + 1,
                                       std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // From "lits" to "list", the last two letters of each are crossed at i = j = 4, so the
            // distance is d[2][2] + 1 = 1 where two changes would have cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// CLI11's reasons, in the words of ours where CLI11's are terse ("strict
// was given a disallowed flag override"), and beginning in lower case
// ("the following argument was not expected"), as the rest of a line
// "PROGRAM: REASON" does.
// The first word of `reason` when the rest of it is `rest`, and the word
// has no blank in it; empty otherwise.
std::string_view FirstWordBefore(std::string_view reason,
                                 std::string_view rest) {
    // The blank itself stays in what is compared, so `rest` has to begin with one.
    const size_t blank = reason.find(' ');
    if (blank == 0 || blank == std::string_view::npos ||
        reason.substr(blank) != rest)
        return {};
    return reason.substr(0, blank);
}

// The known wordings are tried in turn and the first that fits returns. A message that fits none
// keeps its text, except perhaps the case of its first letter.
std::string Reason(const CLI::Error &error) {
    std::string reason = error.what();
    // `flag` is a view into `reason`, so `reason` must stay unchanged until `flag` has been used.
    const std::string_view flag =
        FirstWordBefore(reason, " was given a disallowed flag override");
    if (!flag.empty())
        return "--" + std::string(flag) + ": takes no argument";
    // "OPTION: N required TYPE missing"
    const size_t colon = reason.find(": ");
    // The first blank must come after the colon, so that the text before it is a single word, an
    // option's name, and not the start of a sentence that has a colon further on.
    if (colon != std::string::npos && colon > 0 && reason.find(' ') > colon) {
        const std::string_view rest =
            std::string_view(reason).substr(colon + 2);
        const size_t digits = rest.find_first_not_of("0123456789");
        // " required " has 10 characters and " missing" has 8. In "1 required SIZE missing",
        // `digits` is 1 and the length 23, which leaves 23 - 1 - 18 = 4 for the type. The size
        // test comes before that subtraction, which could otherwise wrap, and it also demands a
        // type of at least one letter.
        if (digits != 0 && digits != std::string_view::npos &&
            rest.substr(digits, 10) == " required " &&
            rest.size() > digits + 10 + 8 &&
            rest.substr(rest.size() - 8) == " missing" &&
            rest.substr(digits + 10, rest.size() - digits - 18).find(' ') ==
                std::string_view::npos)
            return reason.substr(0, colon) + ": needs an argument";
    }
    // Only an ordinary capitalized word is lowered, or a single letter before a blank. A first
    // word in capitals throughout, such as "SIZE", keeps them.
    if (reason.size() > 1 &&
        std::isupper(static_cast<unsigned char>(reason[0])) != 0 &&
        (reason[1] == ' ' ||
         std::islower(static_cast<unsigned char>(reason[1])) != 0))
        reason[0] = static_cast<char>(
            std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

} // namespace

std::string FormatSize(std::uint64_t bytes) {
    static const char suffixes[] = {'g', 'm', 'k'};
    for (int i = 0; i < 3; ++i) {
        // The units run from 2^30 down to 2^10, so the first that divides evenly gives the
        // shortest text: 1572864 is no multiple of 2^20 and becomes "1536k". Zero is a multiple of
        // each unit, so it is kept out and written "0".
        const std::uint64_t unit = std::uint64_t(1) << (10 * (3 - i));
        if (bytes != 0 && bytes % unit == 0)
            return std::to_string(bytes / unit) + suffixes[i];
    }
    return std::to_string(bytes);
}

std::optional<std::uint64_t> ParseCount(std::string_view text,
                                        std::uint64_t max) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The test comes before the multiplication, so `n` cannot wrap even when `max` is
        // UINT64_MAX. With `max` 25 and `n` 2, a 5 passes, as (25 - 5) / 10 is 2, but a 6 is
        // refused, as 19 / 10 is 1.
        if (n > (max - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
    // Text that is all digits yields npos, which the minimum brings down to the length. The unit
    // is then empty, where substr would throw on npos.
    const size_t digits =
        std::min(text.find_first_not_of("0123456789"), text.size());
    const std::optional<int> shift = UnitShift(Lowered(text.substr(digits)));
    if (!shift)
        return std::nullopt;
    // The limit is shifted down by the same amount, so shifting the number up again loses no bits:
    // with g the largest number is 2^34 - 1. A unit without digits, such as "k", fails here
    // because ParseCount refuses empty text.
    if (const auto n = ParseCount(text.substr(0, digits), UINT64_MAX >> *shift))
        return *n << *shift;
    return std::nullopt;
}

CLI::Validator SizeGrammar() {
    return CLI::Validator(
        [](std::string &text) {
            const std::optional<std::uint64_t> n = ParseSize(text);
            if (!n)
                return "invalid size '" + text +
                       "' (bytes, or a number and k, m or g)";
            // The text is replaced in place, "4k" by "4096", so that CLI11 then converts a plain
            // number. This needs transform(), as check() discards a validator's changes.
            text = std::to_string(*n);
            return std::string();
        },
        "", "SIZE");
}

CLI::Validator CountGrammar(std::uint64_t max) {
    return CLI::Validator(
        [max](std::string &text) {
            // An empty string tells CLI11 that the argument passed; other text is the reason for
            // refusing it.
            if (ParseCount(text, max))
                return std::string();
            return "invalid number '" + text + "'";
        },
        "", "COUNT");
}

CLI::Option *AddCountOption(CLI::App *app, const std::string &names, int *into,
                            const std::string &description) {
    // INT_MAX as the limit makes each accepted count fit in an int, and a minus sign is refused as
    // a non-digit. CLI11 keeps a reference to `*into`, which must therefore outlive the parse.
    return app->add_option(names, *into, description)
        ->check(CountGrammar(INT_MAX))
        ->type_name("N");
}

std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string> &names) {
    std::optional<std::string> nearest;
    // Distances are compared strictly, so of two names equally near the earlier in `names` wins.
    // "lits" is 1 from "list" and is taken for it; it is 2 from "lint", past the limit of 1 for
    // four letters.
    size_t best = SIZE_MAX;
    for (const std::string &name : names) {
        const size_t distance = EditDistance(word, name);
        // A third of the name may be mistyped, one letter at least: "lnt"
        // is lint, "frobnicate" is nothing.
        if (distance <= std::max<size_t>(1, name.size() / 3) &&
            distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

void PrintUsageError(const std::string &program, const std::string &command,
                     const std::string &reason) {
    // Output still in stdio's buffer goes out first, so that it comes before the error where both
    // streams share a terminal.
    std::fflush(stdout);
    std::cerr << program << ": " << reason << "\nTry '" << command
              << " --help' for more information.\n";
}

int ExitForParseError(const CLI::App &app, const CLI::ParseError &error,
                      const std::string &program) {
    // CLI11 reports a request for help or version as a ParseError too, with the exit code Success;
    // exit() then prints the text.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        app.exit(error);
        return params_cli::kExitFound;
    }
    std::string command = program;
    // Without an argument, get_subcommands() gives only those found on the command line. Following
    // the first at each level builds "params lint" from "params", and the loop ends at the
    // innermost one.
    for (const CLI::App *sub = &app; !sub->get_subcommands().empty();) {
        sub = sub->get_subcommands().front();
        command += " " + sub->get_name();
    }
    PrintUsageError(program, command, Reason(error));
    return params_cli::kExitUsage;
}

} // namespace params_tools
