// SPDX-License-Identifier: MIT
#include "file_edit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace params_cli {

namespace {

// A pipe or a device found by its type, from a descriptor opened without
// blocking: opening a FIFO for reading would wait for a writer.
int OpenWithoutBlocking(const std::string &path, struct stat *status) {
    const int fd =
        open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (fstat(fd, status) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool SameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Takes the lock, waiting as `wait` says; false with errno.
bool Lock(int fd, const LockWait &wait) {
    return WaitForLock(wait, [fd] {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockTry::kTaken;
        return errno == EWOULDBLOCK || errno == EINTR ? LockTry::kHeld
                                                      : LockTry::kFailed;
    });
}

} // namespace

LockedFile::~LockedFile() {
    if (fd_ >= 0)
        close(fd_); // releases the lock
}

bool LockedFile::ReadLocked(std::size_t max_size) {
    if (fstat(fd_, &status_) != 0)
        return false;
    if (static_cast<std::uintmax_t>(status_.st_size) > max_size) {
        errno = EFBIG;
        return false;
    }
    bytes_.clear();
    // Room for the whole file at once, not grown by doubling as it is read.
    bytes_.reserve(static_cast<std::size_t>(status_.st_size) + 1);
    return lseek(fd_, 0, SEEK_SET) == 0 && ReadBounded(fd_, max_size, &bytes_);
}

LockedFile::Opened LockedFile::Open(const std::string &path,
                                    std::size_t max_size, int *error,
                                    const LockWait &wait) {
    path_ = path;
    for (;;) {
        fd_ = OpenWithoutBlocking(path, &status_);
        if (fd_ < 0)
            break;
        if (S_ISDIR(status_.st_mode)) {
            errno = EISDIR;
            break;
        }
        if (!S_ISREG(status_.st_mode))
            return Opened::kNotRegular;
        if (static_cast<std::uintmax_t>(status_.st_size) > max_size) {
            errno = EFBIG;
            break;
        }
        if (!Lock(fd_, wait)) {
            if (errno == ETIMEDOUT)
                return Opened::kLockTimedOut;
            break;
        }
        struct stat now;
        if (fstat(fd_, &status_) != 0)
            break;
        if (stat(path.c_str(), &now) == 0 && now.st_dev == status_.st_dev &&
            now.st_ino == status_.st_ino) {
            if (!ReadLocked(max_size))
                break;
            return Opened::kYes;
        }
        close(fd_); // replaced while we waited: lock the new one
        fd_ = -1;
    }
    *error = errno;
    return Opened::kUnreadable;
}

bool LockedFile::Changed() const {
    struct stat now;
    if (fstat(fd_, &now) != 0 || now.st_size != status_.st_size ||
        now.st_ino != status_.st_ino ||
        !SameTime(now.st_mtim, status_.st_mtim) ||
        !SameTime(now.st_ctim, status_.st_ctim))
        return true;
    return stat(path_.c_str(), &now) != 0 || now.st_dev != status_.st_dev ||
           now.st_ino != status_.st_ino;
}

} // namespace params_cli
