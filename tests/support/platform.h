/* SPDX-License-Identifier: MIT */
// Test support: the few system calls that the tests make which Windows
// names otherwise or lacks. What it lacks altogether (FIFOs, signals,
// fork, symbolic links as the tests make them, POSIX permissions) makes
// the tests that need it skip there, saying why. No test framework: the
// skip macro expands only in a GoogleTest test.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace params_test {

#ifdef _WIN32
constexpr bool kWindows = true;
// The open() flag that keeps a file's bytes as they are written.
constexpr int kOpenBinary = O_BINARY;
#else
constexpr bool kWindows = false;
constexpr int kOpenBinary = 0;
#endif

// mkdir(path, 0700): 0, or -1 with errno set.
inline int MakeDirectory(const std::string &path) {
#ifdef _WIN32
    return ::_mkdir(path.c_str());
#else
    return ::mkdir(path.c_str(), 0700);
#endif
}

// mkfifo(path, 0600): 0, or -1 with errno set (ENOSYS on Windows).
inline int MakeFifo(const std::string &path) {
#ifdef _WIN32
    (void)path;
    errno = ENOSYS;
    return -1;
#else
    return ::mkfifo(path.c_str(), 0600);
#endif
}

// This process's id, for names that several test runs share a folder with.
inline long ProcessId() {
#ifdef _WIN32
    return ::_getpid();
#else
    return static_cast<long>(::getpid());
#endif
}

// The system's folder for temporary files, without a trailing separator.
inline std::string TemporaryFolder() {
#ifdef _WIN32
    const auto names = {"TMPDIR", "TEMP", "TMP"};
#else
    const auto names = {"TMPDIR"};
#endif
    for (const char *name : names) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "/tmp";
}

// Makes a new folder from `pattern`, whose last six characters are
// XXXXXX (mkdtemp): its name, or "" when it cannot.
inline std::string MakeTemporaryFolder(std::string pattern) {
#ifdef _WIN32
    const size_t at = pattern.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long n = static_cast<unsigned long>(std::rand()) * 32768UL +
                          static_cast<unsigned long>(std::rand()) +
                          static_cast<unsigned long>(ProcessId());
        for (size_t i = at; i < pattern.size(); ++i, n /= 36)
            pattern[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        if (::_mkdir(pattern.c_str()) == 0)
            return pattern;
        if (errno != EEXIST)
            break;
    }
    return "";
#else
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
#endif
}

} // namespace params_test

// Skips the running test on Windows, which lacks what it needs (`why`).
#define PARAMS_SKIP_ON_WINDOWS(why)                                            \
    do {                                                                       \
        if (params_test::kWindows)                                             \
            GTEST_SKIP() << "not on Windows: " << why;                         \
    } while (0)
