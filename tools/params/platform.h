// SPDX-License-Identifier: MIT
// The little the command does differently on Windows, beside the edits'
// file handling (file_edit.h): platform_posix.cpp and platform_windows.cpp.
#ifndef PARAMS_CLI_PLATFORM_H
#define PARAMS_CLI_PLATFORM_H

#include <string>

namespace params_cli {

// Standard input and output carry bytes as they are: an edit printed to
// standard output, a file read from standard input and the language
// server's messages keep their "\r\n" and "\n" as they are.
void UseBinaryStandardStreams();

// Whether `path` (with '/' between its parts) matches the shell pattern
// `glob`: '*' and '?' within one part, '[...]' a set of characters ('!'
// or '^' first for the others), '\' making the next character plain.
bool PathGlobMatches(const std::string &glob, const std::string &path);

} // namespace params_cli

#endif // PARAMS_CLI_PLATFORM_H
