/* SPDX-License-Identifier: MIT */
// The command line of params-dump: what it asks for, and how it is read.
#ifndef PARAMS_DUMP_OPTIONS_H
#define PARAMS_DUMP_OPTIONS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "params/defaults.h"

namespace params_dump {

enum class Format { kIni, kJson, kEvents };

// How messages are written on standard error: kGcc as
// "FILE:LINE:COLUMN: error: TEXT", which editors and CI jump to; kHeader
// as the log's own default sink writes them, a "[LEVEL] SOURCE:FUNC(LINE)"
// header line and then the text.
enum class MessageFormat { kGcc, kHeader };

// Bounds on what one command-line file may make the tool read, so that a
// hostile file (or a device that never ends) costs a bounded time and
// memory: the library's defaults (<params/defaults.h>). On the command
// line, 0 means no limit for each.
constexpr int kDefaultMaxIncludes = PARAMS_DEFAULT_MAX_INCLUDES;
constexpr uint64_t kDefaultMaxFileSize = PARAMS_DEFAULT_MAX_FILE_SIZE;
constexpr uint64_t kDefaultMaxTotalSize = PARAMS_DEFAULT_MAX_INCLUDE_BYTES;

struct Options {
    Format format = Format::kIni;
    MessageFormat message_format = MessageFormat::kGcc;
    bool locations = false; // events: each S, P and L line says where
    int debug_level = 1;    // problems and skipped lines
    bool client = false;
    int codepage = 0; // single-byte
    bool follow_includes = true;
    bool strict = false;
    bool quiet = false;
    int max_includes = kDefaultMaxIncludes;
    uint64_t max_file_size = kDefaultMaxFileSize;
    uint64_t max_total_size = kDefaultMaxTotalSize;
    std::vector<std::string> files; // "-" is standard input
};

enum class Action { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
    Action action = Action::kRun;
    Options options;
    std::string error; // the one-line reason, for kUsageError
};

// Reads argv. Options and files may be mixed; "--" ends the options. The
// first problem found ends the reading with kUsageError; --help and
// --version end it at once.
CommandLine ParseCommandLine(int argc, char **argv);

void PrintHelp(std::FILE *out);

// "params-dump: REASON" and the pointer to --help, on standard error.
void PrintUsageError(const std::string &reason);

} // namespace params_dump

#endif // PARAMS_DUMP_OPTIONS_H
