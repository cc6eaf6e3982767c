// SPDX-License-Identifier: MIT
#include "support/parse_recorder.h"

#include "support/escape.h"

namespace params_test {

namespace {

// The recorder whose Run() is innermost on this thread: a handler that
// receives any other user pointer says so rather than trusting it.
thread_local ParseRecorder *running = nullptr;

std::string Num(size_t n) { return std::to_string(n); }

// Gives the location part of a trace line. It brings its own leading blank, so EventLine appends
// it to a section or parameter without a separator, and an event without a location adds " -".
std::string Where(const ParseEvent &e) {
    if (!e.located)
        return " -";
    const params_location &w = e.where;
    std::string s = " " + e.file + " " + Num(w.line) + ":" + Num(w.column) +
                    " @" + Num(w.offset) + "+" + Num(w.length) + " x" +
                    Num(w.lines);
    // Only a parameter event has a value to place, so a section's line ends after the count of
    // lines spanned.
    if (e.kind == ParseEvent::kParameter)
        s += " v" + Num(w.value_line) + ":" + Num(w.value_column) + "@" +
             Num(w.value_offset);
    return s;
}

} // namespace

// The one place that formats an event. The handlers and the expectation builders below both go
// through it, so a change of format reaches recorded and expected traces alike. Names, values and
// texts are escaped; a file name in a location or message is written as it is.
std::string EventLine(const ParseEvent &e) {
    switch (e.kind) {
    case ParseEvent::kSection:
        return "S " + Escape(e.name) + Where(e);
    case ParseEvent::kParameter:
        return "P " + Escape(e.name) + " " + Escape(e.value) + Where(e);
    case ParseEvent::kMessage:
        return "M " + std::to_string(e.level) + " " + e.file + " " +
               Num(e.line) + ":" + Num(e.column) + " " + e.func + " " +
               Escape(e.text);
    case ParseEvent::kFile:
        return "F " + Escape(e.name) + " " + std::to_string(e.depth) + " " +
               params_result_name(e.result) + " " + std::to_string(e.error) +
               " stop " + std::to_string(e.stop.at_nul) + "@" +
               Num(e.stop.offset) + "/" + Num(e.stop.length) + " line " +
               Num(e.stop.line);
    }
    // Reached only when kind holds none of the enumerators, as each case above returns.
    return "?";
}

std::string MessageLine(int level, const std::string &file, size_t line,
                        size_t column, const std::string &text) {
    ParseEvent e;
    e.kind = ParseEvent::kMessage;
    e.level = level;
    e.text = text;
    const size_t open = text.find("()");
    // The function's name lies between the seven characters of "params:" and the first "()". For
    // "params:Section() - x", open is 14, so substr(7, 7) gives "Section". With the prefix
    // matched, open is at least 7 and the subtraction cannot wrap. A text of another shape gives
    // "?".
    e.func = text.compare(0, 7, "params:") == 0 && open != std::string::npos
                 ? text.substr(7, open - 7)
                 : "?";
    e.file = file;
    e.line = line;
    e.column = column;
    return EventLine(e);
}

std::string FileLine(const std::string &file, int depth, params_result result,
                     int error, const params_stop &stop) {
    ParseEvent e;
    e.kind = ParseEvent::kFile;
    // The display name goes into name, not file, because that is the field EventLine reads for a
    // file event.
    e.name = file;
    e.depth = depth;
    e.result = result;
    e.error = error;
    e.stop = stop;
    return EventLine(e);
}

std::string ResultLine(params_result result, int error, size_t line) {
    return std::string("R ") + params_result_name(result) + " " +
           std::to_string(error) + " line " + Num(line);
}

ParseRecorder::ParseRecorder() = default;

void ParseRecorder::Problem(const std::string &what) {
    lines_.push_back("! " + what);
}

// Overwrites the user pointer and all four handlers in options at every call. The status starts
// afresh, but events and trace lines are not cleared, so a second Run() on the same recorder
// appends to the first one's.
params_result ParseRecorder::Run(ParseEntry entry) {
    options.user = this;
    options.on_section = &ParseRecorder::Section;
    options.on_parameter = &ParseRecorder::Parameter;
    options.on_message = messages ? &ParseRecorder::Message : nullptr;
    options.on_file = files ? &ParseRecorder::File : nullptr;
    // A handler may start a parse with another recorder. Saving the previous one here and
    // restoring it after entry returns lets the outer parse go on recording into its own.
    outer_ = running;
    running = this;
    status_ = params_status{};
    const params_result r = entry(&options, &status_);
    running = outer_;
    if (r != status_.result)
        Problem("returned " + std::string(params_result_name(r)) +
                ", status says " + params_result_name(status_.result));
    // Added after the check above, so that the R line stays last even when a problem is noted.
    lines_.push_back(ResultLine(r, status_.error, status_.line));
    return r;
}

std::string ParseRecorder::Trace() const {
    std::string out;
    for (const std::string &line : lines_)
        out += line + "\n";
    return out;
}

// Each handler records into the running recorder and notes a user pointer
// that is not it.
namespace {
// Returns the recorder running on this thread, never the pointer passed in, which is only
// compared. Null means that no Run() is active here; the handlers then record nothing.
ParseRecorder *Target(void *user, const char *handler) {
    ParseRecorder *r = running;
    if (r != nullptr && user != r)
        r->Note(std::string("! ") + handler + " got another user pointer");
    return r;
}
} // namespace

int ParseRecorder::Section(void *user, char *name,
                           const params_location *where) {
    ParseRecorder *r = Target(user, "on_section");
    if (r == nullptr)
        return 1;
    ParseEvent e;
    e.name = name;
    if (where != nullptr) {
        // The file name is copied into the event's own string; where.file in the copied struct
        // still points to the library's text.
        e.located = true;
        e.where = *where;
        e.file = where->file != nullptr ? where->file : "(null)";
    }
    // A location must be given exactly when options.locations is nonzero. The problem line comes
    // before the event's own line in the trace.
    if ((where != nullptr) != (r->options.locations != 0))
        r->Problem("a section's location does not follow options.locations");
    r->events_.push_back(e);
    r->lines_.push_back(EventLine(e));
    // on_item's result goes back to the parser as the handler's own. The event it receives lives
    // in events_, so the reference holds only until this recorder stores another event.
    return r->on_item ? r->on_item(r->events_.back()) : 1;
}

int ParseRecorder::Parameter(void *user, char *name, char *value,
                             const params_location *where) {
    ParseRecorder *r = Target(user, "on_parameter");
    if (r == nullptr)
        return 1;
    ParseEvent e;
    e.kind = ParseEvent::kParameter;
    e.name = name;
    e.value = value;
    if (where != nullptr) {
        e.located = true;
        e.where = *where;
        e.file = where->file != nullptr ? where->file : "(null)";
    }
    if ((where != nullptr) != (r->options.locations != 0))
        r->Problem("a parameter's location does not follow options.locations");
    r->events_.push_back(e);
    r->lines_.push_back(EventLine(e));
    return r->on_item ? r->on_item(r->events_.back()) : 1;
}

void ParseRecorder::Message(void *user, const params_message *m) {
    ParseRecorder *r = Target(user, "on_message");
    if (r == nullptr)
        return;
    ParseEvent e;
    e.kind = ParseEvent::kMessage;
    e.level = m->level;
    e.text = m->text != nullptr ? m->text : "(null)";
    e.body = m->body != nullptr ? m->body : "(null)";
    e.func = m->func != nullptr ? m->func : "(null)";
    e.file = m->file != nullptr ? m->file : "(null)";
    e.line = m->line;
    e.column = m->column;
    e.source = m->source != nullptr ? m->source : "";
    e.source_line = m->source_line;
    // A null source was stored as "" above, so this one test catches both null and empty.
    if (e.source.empty() || e.source_line <= 0)
        r->Problem("a message that does not say where it was raised");
    // The body is the text after "params:F() - ", F the function.
    const std::string prefix = "params:" + e.func + "() - ";
    // For the function "Section" the prefix is 19 characters long, and the body must equal the
    // text from position 19 on. The prefix is compared first: a text shorter than it fails there,
    // and substr is not called with a position past the end.
    if (e.text.compare(0, prefix.size(), prefix) != 0 ||
        e.body != e.text.substr(prefix.size()))
        r->Problem("message body " + Escape(e.body) + " and function " +
                   e.func + " do not match its text");
    if ((e.line == 0) != (e.column == 0))
        r->Problem("a message with a line but no column, or the reverse");
    r->events_.push_back(e);
    r->lines_.push_back(EventLine(e));
}

// A file event is recorded only: on_item is not called for it, and there is no result with which
// to stop the parse.
void ParseRecorder::File(void *user, const params_file_event *ev) {
    ParseRecorder *r = Target(user, "on_file");
    if (r == nullptr)
        return;
    ParseEvent e;
    e.kind = ParseEvent::kFile;
    e.name = ev->file != nullptr ? ev->file : "(null)";
    e.depth = ev->depth;
    e.result = ev->result;
    e.error = ev->error;
    e.stop = ev->stop;
    r->events_.push_back(e);
    r->lines_.push_back(EventLine(e));
}

} // namespace params_test
