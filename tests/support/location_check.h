/* SPDX-License-Identifier: MIT */
// Test support: what must hold for the locations of every params_parse()
// call, whatever its input, checked against the bytes of the files parsed.
// The location tests run it over every row, the locations fuzz target over
// every input. Each check returns "" when all holds, else what broke, with
// the event that broke it. No test framework.
//
// Per item (section or parameter) of one parse of a file:
//   - its span [offset, offset + length) lies inside the file, is not
//     empty, starts at or after the end of the file's previous item, and
//     ends at the end of the file, a NUL byte, an LF or a CR LF (the CR is
//     no part of it);
//   - it starts with "[" (a section) or with the name's first byte;
//   - line is one plus the LFs before offset; column counts from the
//     line's first byte (on line 1, the first after a byte-order mark);
//   - lines is one plus the LFs inside the span;
//   - a parameter's value offset lies inside the span, or at its end,
//     after an "=" of it, with value_line and value_column found as for
//     the item; the value's first byte is the byte there, or (an empty
//     value) it is where the span ends.
// Per message: its file is one of the parse's files; line 0 goes with
// column 0; any other line and column name a byte of that file that
// starts an item (no blank and no line end).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/parse_recorder.h"

namespace params_test {

// The bytes of each file of a parse, by display name.
using FileBytes = std::map<std::string, std::string>;

// Checks every event of one parse. `top` is the display name of the file
// the call names; `include_name` is the include parameter's name when the
// parse followed includes (null otherwise), so that the items of each
// nested parse are told apart from the including file's: a nested parse
// of the same file starts again from its first item.
std::string CheckLocations(const FileBytes &files, const std::string &top,
                           const std::vector<ParseEvent> &events,
                           const char *include_name);

// Parses an item's span alone, from a block of exactly its size, with the
// same entry point: it must give that item again and nothing else, with
// the same name and value, and the same location relative to its start.
std::string CheckReparse(const std::string &bytes, const ParseEvent &item,
                         ParseEntry entry = params_parse);

// Where a byte of a file stands: 1-based line and column, by the rules
// above.
struct LineColumn {
    size_t line;
    size_t column;
};
LineColumn LineColumnOf(const std::string &bytes, size_t offset);

} // namespace params_test
