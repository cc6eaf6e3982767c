// SPDX-License-Identifier: MIT
#include "tool.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "dump.h"
#include "host/charset.h"
#include "options.h"
#include "output.h"

namespace params_dump {

namespace {

std::unique_ptr<Output> MakeOutput(const Options &options) {
    if (options.quiet)
        return std::make_unique<Output>();
    switch (options.format) {
    case Format::kJson:
        return MakeJsonOutput(stdout);
    case Format::kEvents:
        return MakeEventsOutput(stdout);
    case Format::kIni:
        break;
    }
    return MakeIniOutput(stdout, options.files.size() > 1);
}

int Run(int argc, char **argv) {
    const CommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.action) {
    case Action::kHelp:
        PrintHelp(stdout);
        return 0;
    case Action::kVersion:
        std::printf("params-dump %s\n", PARAMS_DUMP_VERSION);
        return 0;
    case Action::kUsageError:
        PrintUsageError(cl.error);
        return 2;
    case Action::kRun:
        break;
    }
    if (!params_set_codepage(cl.options.codepage)) {
        PrintUsageError("unknown code page " +
                        std::to_string(cl.options.codepage) +
                        " (932, 936, 949, 950; or 0, 437, 850, 1252)");
        return 2;
    }
    const std::unique_ptr<Output> out = MakeOutput(cl.options);
    return DumpFiles(cl.options, *out);
}

void Fatal(const char *what) {
    std::fflush(stdout);
    std::fprintf(stderr, "params-dump: %s\n", what);
}

} // namespace

int RunTool(int argc, char **argv) {
    int status;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc &) {
        Fatal("out of memory");
        return 1;
    } catch (const std::length_error &) { // a size past what can be held
        Fatal("out of memory");
        return 1;
    } catch (const std::exception &e) {
        Fatal(e.what());
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("params-dump: standard output");
        status = 1;
    }
    return status;
}

} // namespace params_dump
