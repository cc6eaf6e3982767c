// SPDX-License-Identifier: MIT
// The steps that every subcommand which rewrites a file shares (set,
// unset, remove-section, fmt): find and lock the file, and write the new
// bytes back, each failure told as FILE: error: TEXT with its exit status.
#ifndef PARAMS_CLI_FILE_WRITE_H
#define PARAMS_CLI_FILE_WRITE_H

#include <cstddef>
#include <string>

#include "file_edit.h"

namespace params_cli {

// An error of the command's own, which no lint rule names: FILE[:LINE]:
// error: TEXT, on standard error.
void PrintError(const std::string &file, std::size_t line,
                const std::string &text);

// Resolves `name` to its target (ResolveTarget) and opens and locks it in
// `file`, waiting up to `lock_timeout` seconds for another editor's lock
// (a note after the first second). Returns 0 when it is open; otherwise
// the exit status, the reason printed (`what` names the subcommand in the
// not-a-regular-file error).
int OpenToRewrite(const std::string &name, bool follow_links,
                  std::size_t max_size, int lock_timeout, const char *what,
                  std::string *target, LockedFile *file);

// Refuses a file that a new one would split from its hard links, unless
// `in_place` rewrites it: the exit status, 0 when it may be written.
int RefuseSplittingLinks(const std::string &name, const LockedFile &file,
                         bool in_place);

// RefuseSplittingLinks, then writes `bytes` in place or as a new file.
// Returns the exit status, the reason printed when it is not 0, except
// where the file changed since it was read and `changed` is given: then
// *changed is set, nothing printed, so that the caller can edit the new
// bytes instead.
int WriteBack(const std::string &name, const std::string &target,
              const std::string &bytes, const LockedFile &file, bool in_place,
              bool *changed = nullptr);

} // namespace params_cli

#endif // PARAMS_CLI_FILE_WRITE_H
