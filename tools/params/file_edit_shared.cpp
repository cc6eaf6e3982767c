// SPDX-License-Identifier: MIT
// What an edit does alike on every system (file_edit.cpp and its
// neighbours are the POSIX calls, file_edit_windows.cpp Windows' ones).
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "file_edit.h"

namespace params_cli {

// Holds the parts of an edit that need no system-specific locking or replacing: the bounded read,
// the polling wait for a lock, the second read and the hard link check. Failures travel through
// errno, which Reread copies out for its caller.
const char kChangedMeanwhile[] =
    "changed while it was being edited, by a writer that does not lock it";

bool ReadBounded(int fd, std::size_t limit, std::string *bytes) {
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
        // Checked after appending: with a limit of 10, 10 bytes pass and 11 fail with EFBIG, the
        // excess left in `bytes`.
        if (bytes->size() > limit) {
            errno = EFBIG;
            return false;
        }
    }
}

bool WaitForLock(const LockWait &wait,
                 const std::function<LockTry()> &try_lock) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    bool told = false;
    for (;;) {
        const LockTry got = try_lock();
        if (got != LockTry::kHeld)
            return got == LockTry::kTaken;
        const double waited =
            std::chrono::duration<double>(Clock::now() - start).count();
        // Comes after the try, so a timeout of 0 still makes one attempt; a negative one never
        // expires.
        if (wait.timeout_seconds >= 0 && waited >= wait.timeout_seconds) {
            errno = ETIMEDOUT;
            return false;
        }
        if (!told && waited >= 1 && wait.waiting) {
            wait.waiting();
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool LockedFile::Reread(std::size_t max_size, int *error) {
    if (ReadLocked(max_size))
        return true;
    *error = errno;
    // On success ReadLocked has also refreshed the status, so Changed compares against this read
    // from then on.
    return false;
}

std::string ReplaceRefusal(const LockedFile &file) {
    const auto links = static_cast<unsigned long>(file.status().st_nlink);
    if (links <= 1)
        return std::string();
    return "has " + std::to_string(links) +
           " hard links; the edit would split them; --in-place rewrites it "
           "in place";
}

} // namespace params_cli
