/* SPDX-License-Identifier: MIT */
// The command line of params-dump: what it asks for, and how it is read.
#ifndef PARAMS_DUMP_OPTIONS_H
#define PARAMS_DUMP_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "params/defaults.h"
namespace CLI {
class App;
class Option;
} // namespace CLI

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

// Adds params-dump's options and its FILE arguments to `app`: the program
// itself, or the params command's dump subcommand, so that both read one
// command line. What it reads goes into `*options`, which must outlive
// the parse.
void AddDumpOptions(CLI::App *app, Options *options);

// --codepage N into `*codepage`, checked against the library's code pages;
// `params` has it on every subcommand.
CLI::Option *AddCodepageOption(CLI::App *app, int *codepage);

} // namespace params_dump

#endif // PARAMS_DUMP_OPTIONS_H
