// SPDX-License-Identifier: MIT
#include "guarded.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>

#include "exit_status.h"

namespace params_cli {

namespace {

// Builds no string: memory may have run out.
void Fatal(const char *what, const char *detail = nullptr) {
    std::fprintf(stderr, "params: error: %s%s%s\n", what,
                 detail != nullptr ? ": " : "",
                 detail != nullptr ? detail : "");
}

// Whether everything printed reached standard output: flushed, and the
// descriptor closed, which is where a file system that writes late says
// that it could not. A descriptor that was closed from the start, with
// nothing printed, is no failure. *error is 0 when the write that failed
// was an earlier one, whose errno is gone.
bool OutputWritten(int *error) {
    std::cout.flush();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ||
        std::cout.fail()) {
        *error = errno;
        return false;
    }
    if (close(STDOUT_FILENO) != 0 && errno != EBADF) {
        *error = errno;
        return false;
    }
    return true;
}

} // namespace

int Guarded(const std::function<int(bool *output_checked)> &body) {
    bool output_checked = false;
    int status;
    try {
        status = body(&output_checked);
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        Fatal("out of memory");
        return kExitUnreadable;
    } catch (const std::length_error &) { // a size past what can be held
        std::fflush(stdout);
        Fatal("out of memory");
        return kExitUnreadable;
    }
    int error = 0;
    if (!output_checked && !OutputWritten(&error)) {
        Fatal("cannot write standard output",
              error != 0 ? std::strerror(error) : nullptr);
        return kExitUnreadable;
    }
    return status;
}

} // namespace params_cli
