// SPDX-License-Identifier: MIT
// --format=events: the exact trace, one event a line:
//   S "name"            a section callback
//   P "name" "value"    a parameter callback
//   L LEVEL "text"      a log message, complete with prefix and newline
//   R 0 | R 1           a pm_process result, nested ones included
// Log messages come through the tool's log sink, so they stand in order
// among the callbacks.
#include <string>

#include "event_escape.h"
#include "output.h"

namespace params_dump {

namespace {

class EventsOutput : public Output {
  public:
    explicit EventsOutput(std::FILE *out) : out_(out) {}

    bool TakesMessages() const override { return true; }

    void Section(std::string_view name) override {
        Line("S " + QuoteEventString(name));
    }

    void Parameter(std::string_view name, std::string_view value) override {
        Line("P " + QuoteEventString(name) + " " + QuoteEventString(value));
    }

    void Message(int level, std::string_view text) override {
        Line("L " + std::to_string(level) + " " + QuoteEventString(text));
    }

    void Result(int result) override { Line("R " + std::to_string(result)); }

  private:
    void Line(std::string line) {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out_);
    }

    std::FILE *out_;
};

} // namespace

std::unique_ptr<Output> MakeEventsOutput(std::FILE *out) {
    return std::make_unique<EventsOutput>(out);
}

} // namespace params_dump
