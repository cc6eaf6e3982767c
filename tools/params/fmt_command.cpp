// SPDX-License-Identifier: MIT
// params fmt: each file's layout made regular (format_layout.cpp), and
// written as the editing subcommands write, locked and replaced whole; or
// only checked (--check), or shown as a diff (--diff).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "command.h"
#include "file_edit.h"
#include "file_write.h"
#include "format_layout.h"
#include "parser_diagnostic.h"
#include "present.h"
#include "unified_diff.h"

namespace params_cli {

namespace {

LayoutStyle StyleOf(const FmtRequest &request) {
    LayoutStyle style;
    if (request.equals == "tight")
        style.equals = LayoutStyle::Equals::kTight;
    else if (request.equals == "keep")
        style.equals = LayoutStyle::Equals::kKeep;
    style.indent = request.indent;
    return style;
}

// The formatted bytes, or false after saying why the file stays as it is.
bool Format(const std::string &name, const std::string &bytes,
            const FmtRequest &request, std::string *out) {
    const Formatted f = FormatLayout(bytes, StyleOf(request));
    if (!f.refusal.empty()) {
        PrintError(name, f.line,
                   "not formatted, as " + f.refusal +
                       "; the file is as it was");
        return false;
    }
    *out = f.text;
    return true;
}

// What --check and --diff print for a file that would change, and the
// status they give it.
int Report(const std::string &name, const std::string &before,
           const std::string &after, const FmtRequest &request) {
    if (request.diff) {
        const bool colour = params_tools::UseColour(
            request.color, isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR"));
        std::cout << UnifiedDiff(name, before, after, colour);
    } else {
        std::cout << name << '\n';
    }
    return request.check ? kExitNotFound : kExitFound;
}

// Standard input to standard output: the bytes as they came when they
// cannot be formatted, so that an editor's filter keeps its text.
int FormatStream(const FmtRequest &request) {
    std::string before;
    if (!ReadBounded(STDIN_FILENO, MaxFileSize(request.read), &before)) {
        params_tools::PrintDiagnostic(stderr,
                                      params_tools::CannotOpen("-", errno));
        return kExitUnreadable;
    }
    std::string after;
    const bool formatted = Format("-", before, request, &after);
    int status = formatted ? kExitFound : kExitRefused;
    if (!formatted)
        after = before;
    if (request.check || request.diff) {
        if (formatted && after != before)
            status = Report("-", before, after, request);
    } else {
        std::cout << after;
    }
    std::cout.flush();
    return status;
}

int FormatFile(const std::string &name, const FmtRequest &request) {
    std::string target;
    LockedFile file;
    if (const int status =
            OpenToRewrite(name, request.follow_links, MaxFileSize(request.read),
                          request.lock_timeout, "fmt", &target, &file))
        return status;
    std::string after;
    if (!Format(name, file.bytes(), request, &after))
        return kExitRefused;
    if (after == file.bytes())
        return kExitFound;
    if (request.check || request.diff)
        return Report(name, file.bytes(), after, request);
    return WriteBack(name, target, after, file, request.in_place);
}

} // namespace

int RunFmt(const FmtRequest &request) {
    // The worst status of any file: refused (4) over unreadable (3) over
    // would change (1).
    int status = kExitFound;
    for (const std::string &name : request.files)
        status = std::max(status, name == "-" ? FormatStream(request)
                                              : FormatFile(name, request));
    return status;
}

} // namespace params_cli
