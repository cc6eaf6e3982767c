// SPDX-License-Identifier: MIT
#include "dump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "exit_status.h"
#include "host/host.h"
#include "params/params.h"
#include "params/record.hpp"
#include "parser_diagnostic.h"
#include "present.h"

namespace params_dump {

namespace {

// What a run reports into.
struct Run {
    const Options &options;
    Output &out;
    bool problem_reported = false; // at level 1 or below, or a warning of ours
};

// Standard output first, so that a terminal or a 2>&1 shows messages where
// they arose.
void BeforeStderr() { std::fflush(stdout); }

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
// default one (nothing when it has none).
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
std::optional<Diagnostic> Shown(const params::recorded_message &m,
                                const params::recording &r) {
    std::optional<Diagnostic> d;
    if (m.code == PARAMS_MSG_PROCESSING_FILE)
        d = Diagnostic{
            r.file_of(m.where).name, 0, 0, params_tools::Level::kNote,
            "reading the file",      ""};
    else
        d = params_tools::DiagnosticOf(m, r);
    if (d)
        d->level = LevelOf(m.level);
    return d;
}

void ShowMessage(Run &run, const params::recorded_message &message,
                 const params::recording &r) {
    const Message m{message.level,
                    message.text,
                    message.body,
                    message.func,
                    r.file_of(message.where).name,
                    message.where.line,
                    message.where.column,
                    Traced(message.func)};
    const LogHeader header{message.source.c_str(), message.func.c_str(),
                           message.source_line};
    Report(run, m, &header, Shown(message, r));
}

// A NUL byte ends a parse where a line starts or in a comment, with
// success, as the end of the file would; someone reading the file still
// sees the lines after it, so the tool tells them.
void WarnOfNul(Run &run, const std::string &file, const params_stop &stop) {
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

void ShowFileEnd(Run &run, const params::recorded_file &f) {
    if (f.stop.at_nul != 0)
        WarnOfNul(run, f.name, f.stop);
    run.out.Result(f.result == params::result::parsed ? 1 : 0);
}

// An item's place as the parser handed it over.
params_location LocationOf(const params::recorded_item &item,
                           const params::recording &r) {
    const params::recorded_location &at = item.where;
    return params_location{r.file_of(at).name.c_str(),
                           at.line,
                           at.column,
                           at.offset,
                           at.length,
                           at.lines,
                           at.value_line,
                           at.value_column,
                           at.value_offset,
                           at.file};
}

// The item shown like any other (an include parameter too: its file's
// items follow it), with its place when the run asked for places.
void ShowItem(Run &run, const params::recorded_item &item,
              const params::recording &r, bool located) {
    const params_location where = LocationOf(item, r);
    const params_location *at = located ? &where : nullptr;
    if (item.kind == params::item_kind::section)
        run.out.Section(item.name, at);
    else
        run.out.Parameter(item.name, item.value, at);
}

// One event of a file's parse, shown as it comes.
void Show(Run &run, const params::recording &r, const params::record_event &e,
          bool located) {
    using kind = params::record_event::kind;
    switch (e.what) {
    case kind::item:
        ShowItem(run, r.items[e.index], r, located);
        break;
    case kind::message:
        ShowMessage(run, r.messages[e.index], r);
        break;
    case kind::file_end:
        ShowFileEnd(run, r.files[e.index]);
        break;
    }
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
    Run run{options, out, false};
    const HostSettings settings(options);

    params::options parse;
    parse.own_level = true;
    parse.level = options.debug_level;
    parse.follow_includes = options.follow_includes;
    parse.max_includes = options.max_includes == 0
                             ? SIZE_MAX
                             : static_cast<size_t>(options.max_includes);
    parse.max_include_bytes = Limit(options.max_total_size);
    parse.max_file_size = Limit(options.max_file_size);
    const bool located = options.format == Format::kJson || options.locations;

    bool all_ok = true;
    for (const std::string &file : options.files) {
        out.BeginFile(file);
        // "-" is standard input, shown as "-"; its relative includes are
        // taken from the working directory, since "-" has no directory.
        const params::outcome result = params::record_each(
            params::file(file, file),
            [&](const params::recording &r, const params::record_event &e) {
                Show(run, r, e, located);
            },
            parse);
        out.EndFile(static_cast<bool>(result));
        all_ok = all_ok && static_cast<bool>(result);
    }
    out.Finish();

    if (!all_ok)
        return params_cli::kExitUnreadable;
    if (options.strict && run.problem_reported)
        return params_cli::kExitNotFound;
    return params_cli::kExitFound;
}

} // namespace params_dump
