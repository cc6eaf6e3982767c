/* SPDX-License-Identifier: MIT */
// One parse through params_parse(), recorded file by file: the items with
// their locations, how each file ended, and the parser's messages.
#ifndef PARAMS_LINT_PARSE_RUN_H
#define PARAMS_LINT_PARSE_RUN_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <params/params.h>

namespace params_lint {

struct Item {
    enum class Kind { kSection, kParameter };
    Kind kind = Kind::kSection;
    std::string name;
    // A parameter's section as a consumer of the events sees it: the last
    // header delivered before it, in whatever file; empty before any.
    std::string section;
    bool after_header = false;
    // As in params_location: the item's whole source text.
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// One reading of a file: the file the parse names, or one include of it
// (a file included twice is read, and recorded, twice).
struct ParsedFile {
    std::string name;
    int depth = 0;
    bool opened = false;
    params_stop stop{}; // where its parse stopped, when opened
    std::vector<Item> items;
};

struct ParseMessage {
    int level = 0;
    std::string func;
    std::string body; // after the "params:F() - " prefix
    std::string file;
    std::size_t line = 0; // 0: the file as a whole
    std::size_t column = 0;
};

struct ParseRun {
    std::vector<ParsedFile> files; // in the order each reading began
    std::vector<ParseMessage> messages;
    params_result result = PARAMS_PARSED;
};

// What one parse reads: the file at `path`, or `text` (when set) shown as
// `name`.
struct ParseInput {
    std::string path;
    std::optional<std::string> text;
    std::string name;
    bool follow_includes = true;
    std::size_t max_file_size = 0; // as in params_options
};

// Parses `in` with every message at levels 0 and 1 raised (whatever the
// process-wide debug level) and includes followed when asked. An exception
// from recording (memory) stops the parse and is rethrown.
ParseRun RunParse(const ParseInput &in);

} // namespace params_lint

#endif // PARAMS_LINT_PARSE_RUN_H
