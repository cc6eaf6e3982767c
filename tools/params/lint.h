/* SPDX-License-Identifier: MIT */
// The lint as the params command presents it: the library's findings
// (params::lint, <params/lint.hpp>) as problems with their places, for the
// text and SARIF formats, gathered over the files of one command line.
//
//   params_cli::RuleSet rules;            // the default rules
//   rules.Enable("parameter-before-header");
//   params_cli::LintReport report =
//       params_cli::Lint(params_cli::LintInput::File("smb.conf"), rules);
//   params_cli::WriteText(std::cout, report, /*colour=*/false);
//
// This header leaves the library's lint headers out, so that a unit that
// includes it may still name the namespace params_lint (the C call of
// that name would clash with it).
#ifndef PARAMS_CLI_LINT_H
#define PARAMS_CLI_LINT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/params.h"
#include "rules.h"

namespace params_cli {

// A place in a file. Lines and columns count from 1 and columns count
// bytes, as the library's locations do; line 0 means the file as a whole.
struct Location {
    std::string file; // the display name: the path as given, or "<stdin>"
    std::size_t line = 0;
    std::size_t column = 0;
};

// The second place that a problem is about, such as the first of two
// headers of the same section.
struct RelatedLocation {
    Location where;
    std::string text; // what that place is, e.g. "first [a] here"
};

struct Problem {
    Location where;
    Severity severity = Severity::kWarning;
    std::string text; // may hold any byte; formatters escape what they must
    std::string rule; // the rule's name, e.g. "duplicate-section"
    std::optional<RelatedLocation> related;
};

// What to lint: a file by path ("-": standard input) or bytes in memory
// with the name to show for them. Includes are followed by default, as the
// command does when reading a configuration.
struct LintInput {
    static LintInput File(std::string path);
    static LintInput Bytes(std::string bytes, std::string name = "<text>");
    // Bytes that the caller keeps for the length of the lint (an editor's
    // large document), not copied.
    static LintInput Borrowed(std::string_view bytes,
                              std::string name = "<text>");

    std::string path;  // when !is_bytes
    std::string bytes; // when is_bytes, unless borrowed
    std::optional<std::string_view> borrowed;
    std::string name; // the display name of bytes
    bool is_bytes = false;
    bool follow_includes = true;
    // Of each file read (params_options): 0 the library's default.
    std::size_t max_file_size = 0;
};

// The problems of one or more inputs, and the files they came from.
struct LintReport {
    // In file order (the file named first, then its includes in the order
    // they were read), each file's problems by line and column.
    std::vector<Problem> problems;
    // Every file read or tried, each once, in the order met.
    std::vector<std::string> files;
    // Whether every input (and all it included) parsed to its end.
    bool all_parsed = true;

    std::size_t Count(Severity severity) const;
    // Appends `other`'s problems and the files not yet listed.
    void Append(LintReport other);
};

// Lints `in` with the library, applying the enabled rules.
LintReport Lint(const LintInput &in, const RuleSet &rules);
// The same, the lint's parse going to the handlers of `events` as the C
// events themselves (params_lint_observed()'s), so that a schema checks
// the same items as the parse runs, without reading the input again.
LintReport Lint(const LintInput &in, const RuleSet &rules,
                const params_options &events);

} // namespace params_cli

#endif // PARAMS_CLI_LINT_H
