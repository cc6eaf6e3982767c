// SPDX-License-Identifier: MIT
#include "file_edit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace params_cli {

namespace {

// Reads to the end, or until more than `limit` bytes (EFBIG); false with
// errno.
bool ReadAll(int fd, std::size_t limit, std::string *bytes) {
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes->append(chunk, static_cast<size_t>(got));
        if (bytes->size() > limit) {
            errno = EFBIG;
            return false;
        }
    }
}

} // namespace

LockedFile::~LockedFile() {
    if (fd_ >= 0)
        close(fd_); // releases the lock
}

LockedFile::Opened LockedFile::Open(const std::string &path,
                                    std::size_t max_size, int *error) {
    for (;;) {
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || fstat(fd_, &status_) != 0)
            break;
        if (S_ISDIR(status_.st_mode)) {
            errno = EISDIR;
            break;
        }
        if (S_ISREG(status_.st_mode) &&
            static_cast<std::uintmax_t>(status_.st_size) > max_size) {
            errno = EFBIG;
            break;
        }
        int locked;
        do
            locked = flock(fd_, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat now;
        if (locked != 0 || fstat(fd_, &status_) != 0)
            break;
        if (stat(path.c_str(), &now) == 0 && now.st_dev == status_.st_dev &&
            now.st_ino == status_.st_ino) {
            if (!ReadAll(fd_, max_size, &bytes_))
                break;
            return S_ISREG(status_.st_mode) ? Opened::kYes
                                            : Opened::kNotRegular;
        }
        close(fd_); // replaced while we waited: lock the new one
        fd_ = -1;
    }
    *error = errno;
    return Opened::kUnreadable;
}

} // namespace params_cli
