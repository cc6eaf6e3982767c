// SPDX-License-Identifier: MIT
// Which file an edit writes, and whether it may replace it.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_edit.h"

namespace params_cli {

namespace {

// As the kernel follows them (its limit for a path's links in all).
constexpr int kMaxLinks = 40;

bool ReadLink(const std::string &link, std::string *text) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t got = readlink(link.c_str(), buffer.data(), buffer.size());
    if (got < 0 || static_cast<size_t>(got) == buffer.size())
        return false;
    *text = buffer.substr(0, static_cast<size_t>(got));
    return true;
}

// A link's target as a path from where the edit runs: a relative one is
// read from the link's directory.
std::string Follow(const std::string &link, const std::string &text) {
    const size_t slash = link.rfind('/');
    if (text.empty() || text[0] == '/' || slash == std::string::npos)
        return text;
    return link.substr(0, slash + 1) + text;
}

} // namespace

bool ResolveTarget(const std::string &path, bool follow_links,
                   std::string *target, std::string *refusal) {
    std::string at = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return true; // a file, or nothing there: opening it tells why
        }
        std::string text;
        if (!ReadLink(at, &text)) {
            *target = at;
            return true;
        }
        if (!follow_links) {
            *refusal = "a symbolic link (to " + text +
                       "): --no-follow refuses to edit through it";
            return false;
        }
        const std::string next = Follow(at, text);
        struct stat next_st;
        if (lstat(next.c_str(), &next_st) != 0 &&
            (errno == ENOENT || errno == ENOTDIR)) {
            *refusal = "a dangling symbolic link: " + at + " -> " + text +
                       ", which does not exist";
            return false;
        }
        at = next;
    }
    *refusal = "too many levels of symbolic links";
    return false;
}

} // namespace params_cli
