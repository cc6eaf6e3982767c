/* SPDX-License-Identifier: MIT */
// Test support: turns what a parse delivers (callbacks, log messages, the
// result) into one line of text per event, so that a test compares a whole
// trace at once.
//
//   S "name"            a section callback
//   P "name" "value"    a parameter callback
//   L 1 "text"          a log message that passed the level (complete text)
//   R 1                 a pm_process result
//
// Strings are quoted with printable ASCII as itself except \ and ", written
// \\ and \", and every other byte as \xHH (lowercase).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/escape.h"

namespace params_test {

// Installs a log sink and the recording callbacks' target for its lifetime,
// and sets the debug level; restores the defaults when destroyed.
class Recorder {
  public:
    explicit Recorder(int debug_level = 3);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Runs pm_process on `path` with the recording callbacks and records
    // its result as an R event. Returns the result.
    int Parse(const std::string &path);

    // The events so far, one per line, each ending in a newline.
    std::string Trace() const;
    const std::vector<std::string> &Events() const { return events_; }
    void Clear() {
        events_.clear();
        origins_.clear();
    }

    // Called from inside a section or parameter callback, after the event
    // has been recorded; return the callback's result. Default: 1.
    std::function<int(const std::string &name)> on_section;
    std::function<int(const std::string &name, const std::string &value)>
        on_parameter;

    // Where each log message was raised, as "file:function", one entry per
    // L event in the same order.
    const std::vector<std::string> &LogOrigins() const { return origins_; }

    // Records an event line of the test's own (e.g. a marker).
    void Note(const std::string &line) { events_.push_back(line); }

    static int SectionCallback(char *name);
    static int ParameterCallback(char *name, char *value);

  private:
    static void Sink(void *user, int level, const char *file, const char *func,
                     int line, const char *text);
    std::vector<std::string> events_;
    std::vector<std::string> origins_;
    int saved_level_;
};

// The recorder that the callbacks currently report to (null if none).
Recorder *CurrentRecorder();

} // namespace params_test
