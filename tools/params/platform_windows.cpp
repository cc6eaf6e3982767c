// SPDX-License-Identifier: MIT
// platform.h as Windows has it. Its C runtime has no fnmatch: the
// patterns are matched by glob_match.cpp.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "glob_match.h"
#include "platform.h"

namespace params_cli {

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool PathGlobMatches(const std::string &glob, const std::string &path) {
    return GlobMatches(glob, path);
}

} // namespace params_cli
