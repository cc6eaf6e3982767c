// SPDX-License-Identifier: MIT
// Shell patterns matched as fnmatch(3) matches them with FNM_PATHNAME, for
// a C runtime that has no fnmatch (Windows'); tested against fnmatch.
#ifndef PARAMS_CLI_GLOB_MATCH_H
#define PARAMS_CLI_GLOB_MATCH_H

#include <string>

namespace params_cli {

// Whether `path` matches `glob`: '*' and '?' never match a '/', '[...]'
// is a set of characters or ranges ('!' or '^' first: any other), '\'
// makes the next character plain, and a '[' with no ']' is a plain '['.
bool GlobMatches(const std::string &glob, const std::string &path);

} // namespace params_cli

#endif // PARAMS_CLI_GLOB_MATCH_H
