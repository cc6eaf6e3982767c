// SPDX-License-Identifier: MIT
#include <fnmatch.h>

#include "platform.h"

namespace params_cli {

void UseBinaryStandardStreams() {} // POSIX streams have no text mode

bool PathGlobMatches(const std::string &glob, const std::string &path) {
    return fnmatch(glob.c_str(), path.c_str(), FNM_PATHNAME) == 0;
}

} // namespace params_cli
