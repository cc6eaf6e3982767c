// SPDX-License-Identifier: MIT
//
// Test support: the texts of the parser's messages, each written once, and
// the trace lines (see recorder.h) that events and messages give. A text
// starts with the prefix that names where it is raised
// ("params:Section() - ..."), which is what the log sink's origin shows.
// No test framework here: the fuzz targets build their expectations from
// the same texts.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "support/escape.h"

namespace params_test {

// The location prefixes, each with the blank that follows it in a message.
inline const std::string kSection = "params:Section() - ";
inline const std::string kParameter = "params:Parameter() - ";
inline const std::string kOpen = "params:OpenConfFile() - ";
inline const std::string kProcess = "params:pm_process() - ";
inline const std::string kInclude = "params:Include() - ";

// A growth step of the line buffer failed in the scanner at `where`
// (kSection or kParameter). The one text without a final newline.
inline std::string ReallocFailure(const std::string &where) {
    return where + "Memory re-allocation failure.";
}

inline std::string OpenFailure(std::string_view fname, int err) {
    return kOpen + "Unable to open configuration file \"" + std::string(fname) +
           "\":\n\t" + std::strerror(err) + "\n";
}

inline const std::string kEmptySection =
    kSection + "Empty section name in configuration file.\n";

inline std::string BadSection(std::string_view name) {
    return kSection +
           "Badly formed line in configuration file: " + std::string(name) +
           "\n";
}

inline std::string SectionEof(std::string_view name) {
    return kSection +
           "Unexpected EOF in the configuration file: " + std::string(name) +
           "\n";
}

inline const std::string kInvalidName =
    kParameter + "Invalid parameter name in config. file.\n";

// A line without "=" that the parse skips (at level 1).
inline std::string BadParameter(std::string_view text) {
    return kParameter + "Ignoring badly formed line in configuration file: " +
           std::string(text) + "\n";
}

// The end of the input before a parameter's "=" (at level 1).
inline std::string ParameterEof(std::string_view text) {
    return kParameter + "Unexpected end-of-file at: " + std::string(text) +
           "\n";
}

inline std::string ProcessingText(std::string_view fname) {
    return kProcess + "Processing configuration file \"" + std::string(fname) +
           "\"\n";
}

// An include of a params_parse() call that was not followed, and why.
inline std::string IncludeNotFollowed(std::string_view target,
                                      std::string_view why) {
    return kInclude + "Include \"" + std::string(target) +
           "\" not followed: " + std::string(why) + "\n";
}

inline const std::string kBufferFailure =
    kProcess + "memory allocation failure.\n";

// pm_process() called without one of its callbacks ("section" or
// "parameter").
inline std::string MissingCallback(std::string_view which) {
    return kProcess + "No " + std::string(which) +
           " callback was given: both are required.\n";
}

// The summary that every failed parse ends with.
inline const std::string kFailedText =
    kProcess + "Failed.  Error returned from params:parse().\n";

// Trace lines, each with its newline.

// A section event.
inline std::string S(std::string_view name) {
    return "S " + Escape(name) + "\n";
}

// A parameter event.
inline std::string P(std::string_view name, std::string_view value) {
    return "P " + Escape(name) + " " + Escape(value) + "\n";
}

// A log event with its complete text.
inline std::string L(int level, std::string_view text) {
    return "L " + std::to_string(level) + " " + Escape(text) + "\n";
}

// The summary message of a failed parse.
inline const std::string kFailed = L(0, kFailedText);

// The level-3 progress message for a file.
inline std::string Processing(std::string_view fname) {
    return L(3, ProcessingText(fname));
}

} // namespace params_test
