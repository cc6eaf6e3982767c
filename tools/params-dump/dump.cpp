#include "dump.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/host.h"
#include "include_chain.h"
#include "params/params.h"

namespace params_dump {

namespace {

// The callbacks and the log sink take no pointer of ours, so the run they
// serve is reached through this. One run at a time, on one thread.
struct Run {
    const Options *options;
    Output *out;
    IncludeChain chain;
    bool include_failed;   // in the current command-line file
    bool problem_reported; // a message at level 1 or below, in any file
    bool out_of_memory;    // a callback could not record what it received
};
Run *run = nullptr;

// Standard output first, so that a terminal or a 2>&1 shows messages where
// they arose.
void BeforeStderr() { std::fflush(stdout); }

void Note(const std::string &including, const std::string &target,
          const char *why) {
    BeforeStderr();
    std::fprintf(stderr, "params-dump: %s: include \"%s\" not followed: %s\n",
                 including.c_str(), target.c_str(), why);
}

// No exception may unwind through the parser's frames: a callback that
// runs out of memory stops the parse instead, and the run fails.
void LogSink(void *, int level, const char *file, const char *func, int line,
             const char *text) {
    if (level <= 1)
        run->problem_reported = true;
    try {
        run->out->Message(level, text);
    } catch (...) {
        run->out_of_memory = true;
    }
    if (!run->out->TakesMessages()) {
        BeforeStderr();
        params_stderr_sink(nullptr, level, file, func, line, text);
    }
}

int OnSection(char *name);
int OnParameter(char *name, char *value);

// Parses `opened` as the next level of the chain; the result is reported
// to the output as every pm_process result is.
int ParseInChain(std::string shown, const std::string &opened) {
    run->chain.Push(std::move(shown), opened);
    const int result = pm_process(opened.c_str(), OnSection, OnParameter);
    run->chain.Pop();
    run->out->Result(result);
    return result;
}

void Include(const char *value) {
    // The nested parse overwrites the parser's buffer, and `value` with it:
    // only the copy made here survives.
    const std::string target = ResolveInclude(run->chain.Current(), value);
    switch (run->chain.Check(target)) {
    case IncludeChain::Verdict::kLoop:
        Note(run->chain.Current(), target, "it is already open (include loop)");
        run->include_failed = true;
        return;
    case IncludeChain::Verdict::kTooDeep:
        Note(run->chain.Current(), target,
             ("includes nest deeper than " + std::to_string(kMaxIncludeDepth) +
              " levels")
                 .c_str());
        run->include_failed = true;
        return;
    case IncludeChain::Verdict::kFollow:
        break;
    }
    if (!ParseInChain(target, target))
        run->include_failed = true;
}

int OnSection(char *name) {
    try {
        run->out->Section(name);
        return 1;
    } catch (...) {
        run->out_of_memory = true;
        return 0;
    }
}

// The include parameter is shown like any other, then its file is read in
// place. Whatever the include's fate, the including file reads on.
int OnParameter(char *name, char *value) {
    try {
        run->out->Parameter(name, value);
        if (run->options->follow_includes && std::strcmp(name, "include") == 0)
            Include(value);
        return run->out_of_memory ? 0 : 1;
    } catch (...) {
        run->out_of_memory = true;
        return 0;
    }
}

} // namespace

int DumpFiles(const Options &options, Output &out) {
    Run state{&options, &out, IncludeChain(), false, false, false};
    run = &state;
    DEBUGLEVEL_CLASS[0] = options.debug_level;
    in_client = options.client ? 1 : 0;
    params_set_log_sink(LogSink, nullptr);

    bool all_ok = true;
    for (const std::string &file : options.files) {
        // The loader reads pipes and terminals whole, so standard input is
        // just another file to it.
        const std::string opened = file == "-" ? "/dev/stdin" : file;
        state.chain.Clear();
        state.include_failed = false;
        out.BeginFile(file);
        const bool ok = ParseInChain(file, opened) && !state.include_failed;
        out.EndFile(ok);
        all_ok = all_ok && ok;
    }
    out.Finish();

    params_set_log_sink(nullptr, nullptr);
    run = nullptr;
    if (state.out_of_memory)
        std::fputs("params-dump: out of memory\n", stderr);
    if (!all_ok || state.out_of_memory ||
        (options.strict && state.problem_reported))
        return 1;
    return 0;
}

} // namespace params_dump
