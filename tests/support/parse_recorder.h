/* SPDX-License-Identifier: MIT */
// Test support: one params_parse() call with recording handlers, as a list
// of events and as a trace of one line per event, locations included:
//
//   S "name" case.conf 1:1 @0+3 x1
//       a section: file, line:column, @offset+length, x(lines spanned)
//   P "name" "value" case.conf 2:1 @4+5 x1 v2:5@8
//       a parameter, then v(value line):(value column)@(value offset)
//   M 1 case.conf 5:1 Parameter "params:Parameter() - ...\n"
//       a message: level, file, line:column (0:0 for the file as a whole),
//       the reporting function and the whole text
//   F "case.conf" 0 parsed 0 stop 0@14/14 line 3
//       a file event: display name, depth, result, errno, and the stop
//       (at_nul, offset / length, line)
//   R malformed 0 line 9
//       the result, status.error and status.line
//
// An event without a location (options.locations 0) prints "-" in its
// place. The recorder checks on its own that every message's body is its
// text after the prefix that names its function, that it says where the
// library raised it, and that the user pointer reached each handler; a
// broken one shows as a line starting with "!". (The source line is kept
// in the event, not the trace, which editing the library must not
// disturb.)
// No test framework: the fuzz targets use it too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "params/params.h"

namespace params_test {

// params_parse() or the reference build's params_reference_parse().
using ParseEntry = params_result (*)(const params_options *, params_status *);

// One handler call of a params_parse() call.
struct ParseEvent {
    enum Kind { kSection, kParameter, kMessage, kFile } kind = kSection;
    std::string name;  // section or parameter name; a file event's file
    std::string value; // parameter value
    bool located = false;
    std::string file; // the location's or the message's file
    params_location where{};
    // Messages.
    int level = 0;
    std::string text, body, func;
    size_t line = 0, column = 0;
    std::string source; // where the library raised it, as the log names it
    int source_line = 0;
    // File events.
    int depth = 0;
    params_result result = PARAMS_PARSED;
    int error = 0;
    params_stop stop{};
};

// Runs params_parse() with `options` (its handlers and user pointer are the
// recorder's; every other field is the caller's) and records what the
// handlers see.
class ParseRecorder {
  public:
    ParseRecorder();
    ParseRecorder(const ParseRecorder &) = delete;
    ParseRecorder &operator=(const ParseRecorder &) = delete;

    // Filled in by the caller before Run(); on_section and the others are
    // set by Run() (give messages = false to leave on_message null, so that
    // messages go to the process-wide sink).
    params_options options{};
    bool messages = true;
    bool files = true;

    // Called after a section or parameter event is recorded; returns the
    // handler's result. Default: go on.
    std::function<int(const ParseEvent &)> on_item;

    params_result Run(ParseEntry entry = params_parse);
    const params_status &status() const { return status_; }

    const std::vector<ParseEvent> &Events() const { return events_; }
    // Every event's line (see above), the R line last once Run() returned.
    std::string Trace() const;
    // Records a line of the test's own.
    void Note(const std::string &line) { lines_.push_back(line); }

    static int Section(void *user, char *name, const params_location *where);
    static int Parameter(void *user, char *name, char *value,
                         const params_location *where);
    static void Message(void *user, const params_message *m);
    static void File(void *user, const params_file_event *e);

  private:
    void Problem(const std::string &what);
    std::vector<ParseEvent> events_;
    std::vector<std::string> lines_; // the trace, notes included
    params_status status_{};
    ParseRecorder *outer_ = nullptr; // the recorder running when Run() began
};

// The trace line of one event.
std::string EventLine(const ParseEvent &e);

// Trace lines as the recorder writes them, for a test's expectations: a
// message with its whole text (its function is the one the text's prefix
// names), a file event, the result.
std::string MessageLine(int level, const std::string &file, size_t line,
                        size_t column, const std::string &text);
std::string FileLine(const std::string &file, int depth, params_result result,
                     int error, const params_stop &stop);
std::string ResultLine(params_result result, int error = 0, size_t line = 0);

} // namespace params_test
