// SPDX-License-Identifier: MIT
// What a file is besides its bytes, carried over to the file that replaces
// it.
#ifndef PARAMS_CLI_FILE_METADATA_H
#define PARAMS_CLI_FILE_METADATA_H

#include <sys/stat.h>

#include <string>

namespace params_cli {

// Gives the file open as `to` the owner, group, extended attributes
// (POSIX ACLs among them: they are the system.posix_acl_* attributes) and
// mode of `original`, open as `from`. Empty when all of them are kept;
// otherwise what could not be, and the file half done.
std::string KeepMetadata(int from, const struct stat &original, int to);

} // namespace params_cli

#endif // PARAMS_CLI_FILE_METADATA_H
