// SPDX-License-Identifier: MIT
#include "file_write.h"

#include <cstdio>
#include <string>

#include "exit_status.h"
#include "parser_diagnostic.h"
#include "present.h"

namespace params_cli {

void PrintError(const std::string &file, std::size_t line,
                const std::string &text) {
    params_tools::Diagnostic d;
    d.file = file;
    d.line = line;
    d.text = text;
    params_tools::PrintDiagnostic(stderr, d);
}

// Returns 0 once `file` is open, otherwise an exit status with the reason already printed.
// Messages carry `name` as the caller gave it, while `*target` gets the path that the links lead
// to, the one to hand to WriteBack.
int OpenToRewrite(const std::string &name, bool follow_links,
                  std::size_t max_size, int lock_timeout, const char *what,
                  std::string *target, LockedFile *file) {
    std::string refusal;
    if (!ResolveTarget(name, follow_links, target, &refusal)) {
        PrintError(name, 0, refusal);
        return kExitRefused;
    }
    int open_error = 0;
    LockWait wait;
    wait.timeout_seconds = lock_timeout;
    // Holds `name` by reference, so the callback must not outlive this call.
    wait.waiting = [&name] {
        params_tools::Diagnostic d;
        d.file = name;
        d.level = params_tools::Level::kNote;
        d.text = "waiting for the lock that another process holds on it";
        params_tools::PrintDiagnostic(stderr, d);
    };
    switch (file->Open(*target, max_size, &open_error, wait)) {
    case LockedFile::Opened::kYes:
        return 0;
    case LockedFile::Opened::kUnreadable:
        params_tools::PrintDiagnostic(
            stderr, params_tools::CannotOpen(name, open_error));
        return kExitUnreadable;
    case LockedFile::Opened::kNotRegular:
        PrintError(name, 0,
                   std::string("not a regular file: ") + what +
                       " cannot replace it");
        return kExitUnreadable;
    case LockedFile::Opened::kLockTimedOut:
        PrintError(name, 0,
                   "another process has held its lock for " +
                       std::to_string(lock_timeout) +
                       " s (--lock-timeout): nothing was written");
        return kExitRefused;
    }
    return kExitUnreadable;
}

int RefuseSplittingLinks(const std::string &name, const LockedFile &file,
                         bool in_place) {
    // A rewrite in place keeps the inode, so other hard links still show the same file; a rename
    // would leave them with the old bytes. Hence only a replacement is checked.
    const std::string refusal = in_place ? std::string() : ReplaceRefusal(file);
    if (refusal.empty())
        return 0;
    PrintError(name, 0, refusal);
    return kExitRefused;
}

int WriteBack(const std::string &name, const std::string &target,
              const std::string &bytes, const LockedFile &file, bool in_place,
              bool *changed) {
    if (const int refused = RefuseSplittingLinks(name, file, in_place))
        return refused;
    std::string error;
    const bool written = in_place ? RewriteInPlace(target, bytes, file, &error)
                                  : ReplaceFile(target, bytes, file, &error);
    // Both writers test for a change before they touch the target, so its bytes are intact here. A
    // caller that passes `changed` gets the flag and no message; one that passes null gets the
    // message below. The flag is only ever set to true, so the caller must clear it first.
    if (!written && changed != nullptr && error == kChangedMeanwhile) {
        *changed = true;
        return kExitRefused;
    }
    if (!written) {
        PrintError(name, 0, error);
        return kExitRefused;
    }
    // Success is kExitFound, not the 0 by which the helpers above say to go on.
    return kExitFound;
}

} // namespace params_cli
