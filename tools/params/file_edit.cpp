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

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// "-l,n" or "+l,n" of a hunk: its first line from 1 (the line before it
// when empty) and its length.
std::string Range(char sign, size_t first, size_t count) {
    return std::string(1, sign) +
           std::to_string(count == 0 ? first : first + 1) + "," +
           std::to_string(count);
}

void AddLines(std::string *out, char sign,
              const std::vector<std::string> &lines, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        *out += sign;
        *out += lines[i];
        if (lines[i].empty() || lines[i].back() != '\n')
            *out += "\n\\ No newline at end of file\n";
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

std::string UnifiedDiff(const std::string &name, const std::string &before,
                        const std::string &after) {
    if (before == after)
        return std::string();
    const std::vector<std::string> a = Lines(before), b = Lines(after);
    // An edit changes one stretch of lines: the same lines before and after
    // it make the context.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    constexpr size_t kContext = 3;
    const size_t from = head > kContext ? head - kContext : 0;
    const size_t a_to = std::min(a.size(), a.size() - tail + kContext);
    const size_t b_to = std::min(b.size(), b.size() - tail + kContext);
    std::string out = "--- " + name + "\n+++ " + name + "\n@@ " +
                      Range('-', from, a_to - from) + " " +
                      Range('+', from, b_to - from) + " @@\n";
    AddLines(&out, ' ', a, from, head);
    AddLines(&out, '-', a, head, a.size() - tail);
    AddLines(&out, '+', b, head, b.size() - tail);
    AddLines(&out, ' ', a, a.size() - tail, a_to);
    return out;
}

} // namespace params_cli
