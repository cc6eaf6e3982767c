// SPDX-License-Identifier: MIT
// --format=events: the exact trace, one event a line:
//   S "name"            a section callback
//   P "name" "value"    a parameter callback
//   L LEVEL "text"      a log message, complete with prefix and newline
//   R 0 | R 1           each file's own result, as pm_process would return
//                       it, nested ones included
// Log messages come through the parser's message handler, so they stand in
// order among the callbacks. Messages that a pm_process parse would not
// log (a refused include, the tool's own) are not part of the trace.
//
// With --locations each S, P and L line ends in where its item stands:
//   S ... file="F" line=N column=N offset=N length=N lines=N
//   P ... (the same) value_line=N value_column=N value_offset=N
//   L ... file="F" line=N column=N      (line and column 0: the whole file)
#include <string>

#include "event_escape.h"
#include "output.h"

namespace params_dump {

namespace {

std::string Number(const char *key, size_t n) {
    return std::string(" ") + key + "=" + std::to_string(n);
}

std::string Place(std::string_view file, size_t line, size_t column) {
    return " file=" + QuoteEventString(file) + Number("line", line) +
           Number("column", column);
}

std::string Extent(const params_location &where) {
    return Place(where.file, where.line, where.column) +
           Number("offset", where.offset) + Number("length", where.length) +
           Number("lines", where.lines);
}

class EventsOutput : public Output {
  public:
    EventsOutput(std::FILE *out, bool locations)
        : out_(out), locations_(locations) {}

    void Section(std::string_view name, const params_location *where) override {
        std::string line = "S " + QuoteEventString(name);
        if (locations_ && where != nullptr)
            line += Extent(*where);
        Line(std::move(line));
    }

    void Parameter(std::string_view name, std::string_view value,
                   const params_location *where) override {
        std::string line =
            "P " + QuoteEventString(name) + " " + QuoteEventString(value);
        if (locations_ && where != nullptr)
            line += Extent(*where) + Number("value_line", where->value_line) +
                    Number("value_column", where->value_column) +
                    Number("value_offset", where->value_offset);
        Line(std::move(line));
    }

    bool TakeMessage(const Message &m) override {
        if (!m.traced)
            return false;
        std::string line =
            "L " + std::to_string(m.level) + " " + QuoteEventString(m.text);
        // A message that reached the tool through the log has no place.
        if (locations_ && !m.file.empty())
            line += Place(m.file, m.line, m.column);
        Line(std::move(line));
        return true;
    }

    void Result(int result) override { Line("R " + std::to_string(result)); }

  private:
    void Line(std::string line) {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out_);
    }

    std::FILE *out_;
    bool locations_;
};

} // namespace

std::unique_ptr<Output> MakeEventsOutput(std::FILE *out, bool locations) {
    return std::make_unique<EventsOutput>(out, locations);
}

} // namespace params_dump
