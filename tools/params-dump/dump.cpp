// SPDX-License-Identifier: MIT
#include "dump.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "host/host.h"
#include "include_chain.h"
#include "params/params.h"

namespace params_dump {

namespace {

// The callbacks, the log sink and the loader take no pointer of ours, so
// the run they serve is reached through this. One run at a time, on one
// thread.
struct Run {
    const Options *options;
    Output *out;
    IncludeChain chain;
    // The current command-line file, with all that it includes:
    std::string top;            // its name as shown
    bool include_failed;        // an include failed or was not followed
    bool includes_stopped;      // a limit was reached: no more are followed
    uint64_t includes_followed; // pm_process calls for includes
    uint64_t bytes_read;        // by the loader
    // The whole run:
    bool problem_reported;      // at level 1 or below, or a warning of ours
    std::exception_ptr failure; // the first exception a callback caught
};
Run *run = nullptr;

// Standard output first, so that a terminal or a 2>&1 shows messages where
// they arose.
void BeforeStderr() { std::fflush(stdout); }

void Note(const std::string &including, const std::string &target,
          const std::string &why) {
    BeforeStderr();
    std::fprintf(stderr, "params-dump: %s: include \"%s\" not followed: %s\n",
                 including.c_str(), target.c_str(), why.c_str());
}

// A NUL byte ends a parse where a line starts or in a comment, with
// success, as the end of the file would; someone reading the file still
// sees the lines after it, so the tool tells them.
void WarnOfNul(const std::string &file, const params_stop &stop) {
    const size_t unread = stop.length - stop.offset - 1;
    BeforeStderr();
    std::fprintf(stderr,
                 "params-dump: %s:%zu: parsing ended at a NUL byte (offset "
                 "%zu); the %zu %s after it %s not read\n",
                 file.c_str(), stop.line, stop.offset, unread,
                 unread == 1 ? "byte" : "bytes", unread == 1 ? "was" : "were");
    run->problem_reported = true;
}

// No exception may unwind through the parser's frames: the first one is
// kept and stops the parse (a callback that returns 0), and DumpFiles
// throws it again once the parser has returned.
template <class Body> int Guarded(Body &&body) {
    if (run->failure)
        return 0;
    try {
        body();
    } catch (...) {
        run->failure = std::current_exception();
    }
    return run->failure ? 0 : 1;
}

void LogSink(void *, int level, const char *file, const char *func, int line,
             const char *text) {
    if (level <= 1)
        run->problem_reported = true;
    Guarded([&] { run->out->Message(level, text); });
    if (!run->out->TakesMessages()) {
        BeforeStderr();
        params_stderr_sink(nullptr, level, file, func, line, text);
    }
}

// The library's loader, counting the bytes that the current command-line
// file has made the tool read.
char *CountingLoader(void *, const char *fname, size_t *size) {
    char *data = params_load_file_from_disk(fname, size);
    if (data != nullptr)
        run->bytes_read += *size;
    return data;
}

int OnSection(char *name);
int OnParameter(char *name, char *value);

// Parses `opened` as the next level of the chain; `st` is what stat() said
// of it (null when it could not be examined). The result is reported to
// the output as every pm_process result is.
int ParseInChain(std::string shown, const std::string &opened,
                 const struct stat *st) {
    run->chain.Push(std::move(shown), st);
    const int result = pm_process(opened.c_str(), OnSection, OnParameter);
    params_stop stop;
    if (params_last_stop(&stop) != 0 && stop.at_nul != 0)
        WarnOfNul(run->chain.Current(), stop);
    run->chain.Pop();
    run->out->Result(result);
    return result;
}

// Why an include of the file that `st` describes is not followed, or an
// empty string when it is.
std::string Refusal(const struct stat *st) {
    switch (run->chain.Check(st)) {
    case IncludeChain::Verdict::kLoop:
        return "it is already open (include loop)";
    case IncludeChain::Verdict::kTooDeep:
        return "includes nest deeper than " + std::to_string(kMaxIncludeDepth) +
               " levels";
    case IncludeChain::Verdict::kFollow:
        break;
    }
    // A FIFO would block the parse until a writer came, and a device may
    // never end; only command-line files may be either.
    if (st != nullptr && !S_ISREG(st->st_mode))
        return "not a regular file";

    // The limits stop every further include of the command-line file, so
    // that a file which includes another a million times says so once.
    const Options &o = *run->options;
    const std::string rest = "; no more includes are followed for it";
    if (o.max_includes != 0 &&
        run->includes_followed >= static_cast<uint64_t>(o.max_includes)) {
        run->includes_stopped = true;
        return "\"" + run->top + "\" has made " +
               std::to_string(o.max_includes) +
               " includes already (--max-includes)" + rest;
    }
    const uint64_t max = o.max_total_size;
    if (max != 0 && st != nullptr &&
        (run->bytes_read > max ||
         static_cast<uint64_t>(st->st_size) > max - run->bytes_read)) {
        run->includes_stopped = true;
        return "\"" + run->top + "\" and its includes would pass " +
               std::to_string(max) + " bytes (--max-total-size)" + rest;
    }
    return std::string();
}

void Include(const char *value) {
    if (run->includes_stopped) {
        run->include_failed = true;
        return;
    }
    // The nested parse overwrites the parser's buffer, and `value` with it:
    // only the copy made here survives. stat() rather than open(), which
    // would block on a FIFO and may act on a device.
    const std::string target = ResolveInclude(run->chain.Current(), value);
    struct stat st;
    const struct stat *known = ::stat(target.c_str(), &st) == 0 ? &st : nullptr;
    const std::string why = Refusal(known);
    if (!why.empty()) {
        Note(run->chain.Current(), target, why);
        run->include_failed = true;
        return;
    }
    ++run->includes_followed;
    if (!ParseInChain(target, target, known))
        run->include_failed = true;
}

int OnSection(char *name) {
    return Guarded([&] { run->out->Section(name); });
}

// The include parameter is shown like any other, then its file is read in
// place. Whatever the include's fate, the including file reads on.
int OnParameter(char *name, char *value) {
    return Guarded([&] {
        run->out->Parameter(name, value);
        if (run->options->follow_includes && std::strcmp(name, "include") == 0)
            Include(value);
    });
}

// The host settings of one run, undone however it ends.
class HostSettings {
  public:
    HostSettings(Run *state, const Options &options)
        : max_file_size_(params_max_file_size()) {
        run = state;
        DEBUGLEVEL_CLASS[0] = options.debug_level;
        in_client = options.client ? 1 : 0;
        // A limit past the address space is no limit.
        params_set_max_file_size(
            options.max_file_size > SIZE_MAX
                ? SIZE_MAX
                : static_cast<size_t>(options.max_file_size));
        params_set_log_sink(LogSink, nullptr);
        params_set_file_loader(CountingLoader, nullptr);
    }
    ~HostSettings() {
        params_set_file_loader(nullptr, nullptr);
        params_set_log_sink(nullptr, nullptr);
        params_set_max_file_size(max_file_size_);
        run = nullptr;
    }
    HostSettings(const HostSettings &) = delete;
    HostSettings &operator=(const HostSettings &) = delete;

  private:
    size_t max_file_size_;
};

} // namespace

int DumpFiles(const Options &options, Output &out) {
    Run state{&options, &out, IncludeChain(), std::string(), false, false,
              0,        0,    false,          nullptr};
    const HostSettings settings(&state, options);

    bool all_ok = true;
    for (const std::string &file : options.files) {
        // The loader reads pipes and terminals whole, so standard input is
        // just another file to it.
        const std::string opened = file == "-" ? "/dev/stdin" : file;
        state.chain.Clear();
        state.top = file;
        state.include_failed = false;
        state.includes_stopped = false;
        state.includes_followed = 0;
        state.bytes_read = 0;
        out.BeginFile(file);
        struct stat st;
        const struct stat *known =
            ::stat(opened.c_str(), &st) == 0 ? &st : nullptr;
        const bool ok =
            ParseInChain(file, opened, known) && !state.include_failed;
        if (state.failure)
            std::rethrow_exception(state.failure);
        out.EndFile(ok);
        all_ok = all_ok && ok;
    }
    out.Finish();

    if (!all_ok || (options.strict && state.problem_reported))
        return 1;
    return 0;
}

} // namespace params_dump
