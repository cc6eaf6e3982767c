// SPDX-License-Identifier: MIT
// What `params set`, `unset` and `remove-section` do around the edit
// itself: hold the file for the whole of its edit, replace it so that a
// crash or a full disk leaves the old file whole.
#ifndef PARAMS_CLI_FILE_EDIT_H
#define PARAMS_CLI_FILE_EDIT_H

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace params_cli {

// A file open and locked against other editors (flock, exclusive) until
// destroyed, with its bytes and what stat said of it.
class LockedFile {
  public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    enum class Opened {
        kYes,
        kUnreadable, // *error: the errno of opening, locking or reading
                     // it; a directory is EISDIR, a file of more than
                     // max_size bytes EFBIG, as the library has them
        kNotRegular, // read, but a device or a pipe cannot be replaced
    };

    // Opens, locks and reads `path`, up to `max_size` bytes. The lock is
    // taken on the file that `path` names once it is held: an editor that
    // replaced the file meanwhile makes it try again, so that two edits
    // never both start from the same old bytes.
    Opened Open(const std::string &path, std::size_t max_size, int *error);

    const std::string &bytes() const { return bytes_; }
    const struct stat &status() const { return status_; }

  private:
    int fd_ = -1;
    std::string bytes_;
    struct stat status_ {};
};

// Writes `bytes` to a new file in `path`'s directory, flushes it to disk,
// gives it `original`'s mode (and owner, when run as root), and renames it
// over `path`. On failure the old file is untouched, the new one removed,
// and *error says why.
bool ReplaceFile(const std::string &path, const std::string &bytes,
                 const struct stat &original, std::string *error);

} // namespace params_cli

#endif // PARAMS_CLI_FILE_EDIT_H
