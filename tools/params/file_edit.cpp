// SPDX-License-Identifier: MIT
#include "file_edit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace params_cli {

namespace {

std::string Why(const std::string &what, const std::string &path) {
    return what + " " + path + ": " + std::strerror(errno);
}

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

bool WriteAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

std::string Directory(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file's bytes, mode and owner, flushed; false with errno.
bool FillTemporary(int fd, const std::string &bytes,
                   const struct stat &original) {
    if (!WriteAll(fd, bytes))
        return false;
    if (fchmod(fd, original.st_mode & 07777) != 0)
        return false;
    if (geteuid() == 0 && fchown(fd, original.st_uid, original.st_gid) != 0)
        return false;
    return fsync(fd) == 0;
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

bool ReplaceFile(const std::string &path, const std::string &bytes,
                 const struct stat &original, std::string *error) {
    const std::string dir = Directory(path);
    const size_t slash = path.rfind('/');
    const std::string base =
        slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "/." + base + ".params-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = Why("cannot create a file in", dir);
        return false;
    }
    bool ok = FillTemporary(fd, bytes, original);
    int err = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err;
        *error = Why("cannot write", path);
        return false;
    }
    // The rename itself reaches the disk with the directory.
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

} // namespace params_cli
