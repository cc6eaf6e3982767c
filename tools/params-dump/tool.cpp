// SPDX-License-Identifier: MIT
#include "tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "dump.h"
#include "host/charset.h"
#include "messages.h"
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
        return MakeEventsOutput(stdout, options.locations);
    case Format::kIni:
        break;
    }
    return MakeIniOutput(stdout, options.files.size() > 1);
}

// `format`: how a failure is to be told, once the command line says.
int Run(int argc, char **argv, MessageFormat *format) {
    const CommandLine cl = ParseCommandLine(argc, argv);
    *format = cl.options.message_format;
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

// "params-dump: error: WHAT", or in the header form, which is older,
// "params-dump: WHAT". Builds no string: memory may have run out.
void Fatal(MessageFormat format, const char *what,
           const char *detail = nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "params-dump: %s%s%s%s\n",
                 format == MessageFormat::kGcc ? "error: " : "", what,
                 detail != nullptr ? ": " : "",
                 detail != nullptr ? detail : "");
}

} // namespace

int RunTool(int argc, char **argv) {
    MessageFormat format = MessageFormat::kGcc;
    int status;
    try {
        status = Run(argc, argv, &format);
    } catch (const std::bad_alloc &) {
        Fatal(format, "out of memory");
        return 1;
    } catch (const std::length_error &) { // a size past what can be held
        Fatal(format, "out of memory");
        return 1;
    } catch (const std::exception &e) {
        Fatal(format, e.what());
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Fatal(format, "standard output", std::strerror(errno));
        status = 1;
    }
    return status;
}

} // namespace params_dump
