// SPDX-License-Identifier: MIT
#include "file_metadata.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace params_cli {

namespace {

constexpr const char *kInPlaceHint = "; --in-place rewrites it in place";

std::string Because(const std::string &what) {
    return what + ": " + std::strerror(errno) + kInPlaceHint;
}

// Every extended attribute's name that `fd` has: none where the file
// system has none. False with errno.
bool Names(int fd, std::vector<std::string> *names) {
    std::string list;
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        list.resize(static_cast<size_t>(size));
        const ssize_t got = flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) // grew meanwhile: ask again
            return false;
    }
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find('\0', at);
        names->push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return true;
}

bool Value(int fd, const std::string &name, std::string *value) {
    for (;;) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value->resize(static_cast<size_t>(size));
        const ssize_t got =
            fgetxattr(fd, name.c_str(), value->data(), value->size());
        if (got >= 0) {
            value->resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// The owner can only be kept by root; the group by its members too.
std::string KeepOwner(const struct stat &original, int to) {
    struct stat now;
    if (fstat(to, &now) != 0)
        return Because("cannot read the new file's owner");
    const bool same_owner = now.st_uid == original.st_uid;
    if (same_owner && now.st_gid == original.st_gid)
        return std::string();
    if (!same_owner && geteuid() != 0)
        return "cannot keep its owner (uid " + std::to_string(original.st_uid) +
               "): only root can give the new file to another user" +
               kInPlaceHint;
    const uid_t owner = same_owner ? static_cast<uid_t>(-1) : original.st_uid;
    if (fchown(to, owner, original.st_gid) != 0)
        return Because("cannot keep its group (gid " +
                       std::to_string(original.st_gid) + ")");
    return std::string();
}

// Copies every attribute that `from` has, and drops those that `to` got
// from its directory alone (a default ACL's).
std::string KeepAttributes(int from, int to) {
    std::vector<std::string> wanted, got;
    if (!Names(from, &wanted))
        return Because("cannot list its extended attributes");
    for (const std::string &name : wanted) {
        std::string value, there;
        if (!Value(from, name, &value))
            return Because("cannot read its extended attribute " + name);
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 &&
            !(Value(to, name, &there) && there == value))
            return Because("cannot keep its extended attribute " + name);
    }
    if (!Names(to, &got))
        return Because("cannot list the new file's extended attributes");
    for (const std::string &name : got) {
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            continue;
        if (fremovexattr(to, name.c_str()) != 0)
            return Because("cannot drop the extended attribute " + name +
                           " that the new file was given");
    }
    return std::string();
}

// After the owner (a change of owner clears the set-id bits) and the
// attributes (an ACL sets the group bits).
std::string KeepMode(const struct stat &original, int to) {
    const mode_t mode = original.st_mode & 07777;
    struct stat now;
    if (fchmod(to, mode) != 0 || fstat(to, &now) != 0)
        return Because("cannot keep its mode");
    if ((now.st_mode & 07777) != mode) {
        errno = EPERM; // the kernel dropped a set-id bit it would not allow
        return Because("cannot keep its mode " + std::to_string(mode >> 9) +
                       std::to_string((mode >> 6) & 7) +
                       std::to_string((mode >> 3) & 7) +
                       std::to_string(mode & 7));
    }
    return std::string();
}

} // namespace

std::string KeepMetadata(int from, const struct stat &original, int to) {
    std::string why = KeepOwner(original, to);
    if (why.empty())
        why = KeepAttributes(from, to);
    if (why.empty())
        why = KeepMode(original, to);
    return why;
}

} // namespace params_cli
