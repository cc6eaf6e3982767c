// SPDX-License-Identifier: MIT
/*
 * The system calls that differ on Windows (platform_windows.cpp), as a
 * POSIX system has them: stat(), open() and read() as they are.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/internal.h"

namespace {

// Gathers a file's facts through stat() or fstat() and wraps opening, reading and path splitting
// for POSIX. The examining functions all end in Facts(), which on failure returns -1, leaving
// *facts untouched and errno as the system call set it.
int Facts(int examined, const struct stat &st, params_file_facts *facts) {
    if (examined != 0)
        return -1;
    facts->device = static_cast<unsigned long long>(st.st_dev);
    facts->node = static_cast<unsigned long long>(st.st_ino);
    facts->size = static_cast<unsigned long long>(st.st_size);
    facts->regular = S_ISREG(st.st_mode) ? 1 : 0;
    facts->directory = S_ISDIR(st.st_mode) ? 1 : 0;
    return 0;
}

} // namespace

extern "C" int params_examine_path(const char *path, params_file_facts *facts) {
    struct stat st;
    // Facts() takes st by reference, so it reads what stat() filled in, whatever the order of
    // argument evaluation.
    return Facts(::stat(path, &st), st, facts);
}

extern "C" int params_examine_descriptor(int fd, params_file_facts *facts) {
    struct stat st;
    return Facts(::fstat(fd, &st), st, facts);
}

extern "C" int params_examine_stdin(params_file_facts *facts) {
    return params_examine_descriptor(0, facts);
}

extern "C" int params_open_for_reading(const char *path) {
    // Setting the flag within open() leaves no gap in which another thread's fork and exec could
    // inherit the descriptor.
    return ::open(path, O_RDONLY | O_CLOEXEC);
}

extern "C" long long params_read_some(int fd, void *into, size_t n) {
    return ::read(fd, into, n);
}

extern "C" size_t params_directory_length(const char *path) {
    const char *slash = std::strrchr(path, '/');
    // The slash counts: "conf/a" gives 5, "/a" gives 1, "a" gives 0.
    return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

extern "C" int params_path_is_absolute(const char *path) {
    return path[0] == '/' ? 1 : 0;
}
