// params-dump: shows what configuration files parse into.
//
// A thin host of the params library: every byte of parsing is the
// library's; the tool chooses the host settings, follows includes, and
// prints what the callbacks and the log received.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "dump.h"
#include "host/charset.h"
#include "options.h"
#include "output.h"

namespace {

std::unique_ptr<params_dump::Output>
MakeOutput(const params_dump::Options &options) {
    using params_dump::Format;
    if (options.quiet)
        return std::make_unique<params_dump::Output>();
    switch (options.format) {
    case Format::kJson:
        return params_dump::MakeJsonOutput(stdout);
    case Format::kEvents:
        return params_dump::MakeEventsOutput(stdout);
    case Format::kIni:
        break;
    }
    return params_dump::MakeIniOutput(stdout, options.files.size() > 1);
}

} // namespace

int main(int argc, char **argv) {
    using params_dump::Action;
    const params_dump::CommandLine cl =
        params_dump::ParseCommandLine(argc, argv);
    switch (cl.action) {
    case Action::kHelp:
        params_dump::PrintHelp(stdout);
        return 0;
    case Action::kVersion:
        std::printf("params-dump %s\n", PARAMS_DUMP_VERSION);
        return 0;
    case Action::kUsageError:
        params_dump::PrintUsageError(cl.error);
        return 2;
    case Action::kRun:
        break;
    }
    if (!params_set_codepage(cl.options.codepage)) {
        params_dump::PrintUsageError(
            "unknown code page " + std::to_string(cl.options.codepage) +
            " (932, 936, 949, 950; or 0, 437, 850, 1252)");
        return 2;
    }

    int status = 1;
    try {
        std::unique_ptr<params_dump::Output> out = MakeOutput(cl.options);
        status = params_dump::DumpFiles(cl.options, *out);
    } catch (const std::exception &e) { // out of memory, in the end
        std::fprintf(stderr, "params-dump: %s\n", e.what());
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("params-dump: standard output");
        status = 1;
    }
    return status;
}
