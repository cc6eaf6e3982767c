// SPDX-License-Identifier: MIT
#include "dump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "exit_status.h"
#include "host/host.h"
#include "params/params.h"
#include "parser_diagnostic.h"
#include "present.h"

namespace params_dump {

namespace {

// What every handler of a run is handed.
struct Run {
    const Options &options;
    Output &out;
    bool problem_reported = false; // at level 1 or below, or a warning of ours
    std::exception_ptr failure;    // the first exception a handler caught
};

// Standard output first, so that a terminal or a 2>&1 shows messages where
// they arose.
void BeforeStderr() { std::fflush(stdout); }

// No exception may unwind through the parser's frames: the first one is
// kept and stops the parse (a handler that returns 0), and DumpFiles
// throws it again once the parser has returned.
template <class Body> int Guarded(Run &run, Body &&body) {
    if (run.failure)
        return 0;
    try {
        body();
    } catch (...) {
        run.failure = std::current_exception();
    }
    return run.failure ? 0 : 1;
}

// Where the log's own sink would have written a message: under
// --message-format=header, the header of each of the library's.
struct LogHeader {
    const char *source;
    const char *func;
    int line;
};

using params_tools::Diagnostic;

// Every message goes through here, the library's and the tool's: into the
// output, or onto standard error in the chosen form: `shown` in the
// default one (nothing when it has none). Called under Guarded.
void Report(Run &run, const Message &m, const LogHeader *header,
            const std::optional<Diagnostic> &shown) {
    if (m.level <= 1)
        run.problem_reported = true;
    if (run.out.TakeMessage(m))
        return;
    if (run.options.message_format == MessageFormat::kGcc) {
        if (shown)
            params_tools::PrintDiagnostic(stderr, *shown);
    } else if (header != nullptr) {
        BeforeStderr();
        params_stderr_sink(nullptr, m.level, header->source, header->func,
                           header->line, m.text.data());
    } else {
        // The tool's own keep their older form: "params-dump: FILE:LINE: ".
        std::string line = "params-dump: " + std::string(m.file);
        if (m.line != 0)
            line += ":" + std::to_string(m.line);
        line += ": ";
        line += m.body;
        BeforeStderr();
        std::fputs(line.c_str(), stderr);
    }
}

// A message that includes raise is no part of a pm_process trace.
bool Traced(std::string_view func) { return func != "Include"; }

params_tools::Level LevelOf(int level) {
    if (level <= 0)
        return params_tools::Level::kError;
    return level == 1 ? params_tools::Level::kWarning
                      : params_tools::Level::kNote;
}

// A message of the library's as the lint words it, at the message's own
// level (a file that cannot be opened is a warning in a client); progress
// as a note of ours; the "Failed." summary not at all, since it repeats
// the error before it.
std::optional<Diagnostic> Shown(const params_message &m) {
    std::optional<Diagnostic> d;
    if (m.code == PARAMS_MSG_PROCESSING_FILE)
        d = Diagnostic{m.file != nullptr ? m.file : "",
                       0,
                       0,
                       params_tools::Level::kNote,
                       "reading the file",
                       ""};
    else
        d = params_tools::DiagnosticOf(m);
    if (d)
        d->level = LevelOf(m.level);
    return d;
}

void OnMessage(void *user, const params_message *message) {
    Run &run = *static_cast<Run *>(user);
    const Message m{message->level,
                    message->text,
                    message->body,
                    message->func,
                    message->file != nullptr ? message->file : "",
                    message->line,
                    message->column,
                    Traced(message->func)};
    const LogHeader header{message->source, message->func,
                           message->source_line};
    Guarded(run, [&] { Report(run, m, &header, Shown(*message)); });
}

// A NUL byte ends a parse where a line starts or in a comment, with
// success, as the end of the file would; someone reading the file still
// sees the lines after it, so the tool tells them.
void WarnOfNul(Run &run, const char *file, const params_stop &stop) {
    const size_t unread = stop.length - stop.offset - 1;
    const std::string body =
        "parsing ended at a NUL byte (offset " + std::to_string(stop.offset) +
        "); the " + std::to_string(unread) +
        (unread == 1 ? " byte after it was" : " bytes after it were") +
        " not read\n";
    const std::string text = "params-dump: " + body;
    // The parser tells the line of the NUL byte, not its column.
    Report(run, Message{1, text, body, "", file, stop.line, 0, false}, nullptr,
           params_tools::NulByteEnded(file, stop.line, unread));
}

void OnFile(void *user, const params_file_event *event) {
    Run &run = *static_cast<Run *>(user);
    Guarded(run, [&] {
        if (event->stop.at_nul != 0)
            WarnOfNul(run, event->file, event->stop);
        run.out.Result(event->result == PARAMS_PARSED ? 1 : 0);
    });
}

int OnSection(void *user, char *name, const params_location *where) {
    Run &run = *static_cast<Run *>(user);
    return Guarded(run, [&] { run.out.Section(name, where); });
}

// The include parameter is shown like any other; the parser then reads its
// file in place.
int OnParameter(void *user, char *name, char *value,
                const params_location *where) {
    Run &run = *static_cast<Run *>(user);
    return Guarded(run, [&] { run.out.Parameter(name, value, where); });
}

// A limit past the address space, or 0, is no limit.
size_t Limit(uint64_t n) {
    return n == 0 || n > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(n);
}

// The host settings of one run, undone however it ends.
class HostSettings {
  public:
    explicit HostSettings(const Options &options) : in_client_(in_client) {
        in_client = options.client ? 1 : 0;
    }
    ~HostSettings() { in_client = in_client_; }
    HostSettings(const HostSettings &) = delete;
    HostSettings &operator=(const HostSettings &) = delete;

  private:
    int in_client_;
};

} // namespace

int DumpFiles(const Options &options, Output &out) {
    Run run{options, out, false, nullptr};
    const HostSettings settings(options);

    params_options parse{};
    parse.user = &run;
    parse.on_section = OnSection;
    parse.on_parameter = OnParameter;
    parse.on_message = OnMessage;
    parse.on_file = OnFile;
    parse.locations =
        options.format == Format::kJson || options.locations ? 1 : 0;
    parse.own_level = 1;
    parse.level = options.debug_level;
    parse.ignore_includes = options.follow_includes ? 0 : 1;
    parse.max_includes = options.max_includes == 0
                             ? SIZE_MAX
                             : static_cast<size_t>(options.max_includes);
    parse.max_include_bytes = Limit(options.max_total_size);
    parse.max_file_size = Limit(options.max_file_size);

    bool all_ok = true;
    for (const std::string &file : options.files) {
        out.BeginFile(file);
        // "-" is standard input, shown as "-"; its relative includes are
        // taken from the working directory, since "-" has no directory.
        parse.path = file.c_str();
        parse.name = file.c_str();
        const params_result result = params_parse(&parse, nullptr);
        if (run.failure)
            std::rethrow_exception(run.failure);
        const bool ok = result == PARAMS_PARSED;
        out.EndFile(ok);
        all_ok = all_ok && ok;
    }
    out.Finish();

    if (!all_ok)
        return params_cli::kExitUnreadable;
    if (options.strict && run.problem_reported)
        return params_cli::kExitNotFound;
    return params_cli::kExitFound;
}

} // namespace params_dump
