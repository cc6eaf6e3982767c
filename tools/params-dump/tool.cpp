// SPDX-License-Identifier: MIT
#include "tool.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "command_line.h"
#include "completion.h"
#include "dump.h"
#include "exit_status.h"
#include "host/charset.h"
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

// The code page was checked with the command line.
int Dump(const Options &options) {
    params_set_codepage(options.codepage);
    const std::unique_ptr<Output> out = MakeOutput(options);
    return DumpFiles(options, *out);
}

// `format`: how a failure is to be told, once the command line says.
int ReadAndDump(int argc, char **argv, MessageFormat *format) {
    CLI::App app{"Parse each configuration file (- for standard input) and "
                 "print what it holds:\nits sections and parameters, in file "
                 "order.",
                 "params-dump"};
    // On Windows CLI11 would read "/x" as an option; it is a file there too.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version",
                         std::string("params-dump ") + PARAMS_DUMP_VERSION);
    Options options;
    AddDumpOptions(&app, &options);
    if (argc > 1 && std::strcmp(argv[1], params_tools::kCompleteWord) == 0) {
        params_tools::Complete(app,
                               std::vector<std::string>(argv + 2, argv + argc),
                               nullptr, std::cout);
        return params_cli::kExitFound;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        return params_tools::ExitForParseError(app, e, "params-dump");
    }
    *format = options.message_format;
    return Dump(options);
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

// Runs `body` with every failure told once: out of memory, or standard
// output that could not be written, means the files were not read out.
template <class Body> int Guarded(Body &&body) {
    MessageFormat format = MessageFormat::kGcc;
    int status;
    try {
        status = body(&format);
    } catch (const std::bad_alloc &) {
        Fatal(format, "out of memory");
        return params_cli::kExitUnreadable;
    } catch (const std::length_error &) { // a size past what can be held
        Fatal(format, "out of memory");
        return params_cli::kExitUnreadable;
    } catch (const std::exception &e) {
        Fatal(format, e.what());
        return params_cli::kExitUnreadable;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Fatal(format, "standard output", std::strerror(errno));
        status = params_cli::kExitUnreadable;
    }
    return status;
}

} // namespace

int RunTool(int argc, char **argv) {
    return Guarded(
        [&](MessageFormat *format) { return ReadAndDump(argc, argv, format); });
}

int RunDump(const Options &options) {
    return Guarded([&](MessageFormat *format) {
        *format = options.message_format;
        return Dump(options);
    });
}

} // namespace params_dump
