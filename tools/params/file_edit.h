// SPDX-License-Identifier: MIT
// What `params set`, `unset` and `remove-section` do around the edit
// itself: find the file that a name's symbolic links end at, hold it for
// the whole of its edit, replace it so that a crash, a kill or a full disk
// leaves the old file whole and nothing beside it.
#ifndef PARAMS_CLI_FILE_EDIT_H
#define PARAMS_CLI_FILE_EDIT_H

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>

namespace params_cli {

// Reads `fd` to its end, or until more than `limit` bytes (errno EFBIG);
// false with errno.
bool ReadBounded(int fd, std::size_t limit, std::string *bytes);

// How long to wait for another editor's lock, and what to do once the
// wait has gone on for a second (tell the user why nothing happens).
struct LockWait {
    double timeout_seconds = -1; // < 0: for ever
    std::function<void()> waiting;
};

// What one try at another editor's lock found.
enum class LockTry { kTaken, kHeld, kFailed /* errno says why */ };

// Tries `try_lock` until the lock is taken, waiting as `wait` says; false
// with errno, ETIMEDOUT once the wait is over.
bool WaitForLock(const LockWait &wait,
                 const std::function<LockTry()> &try_lock);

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
        kUnreadable,   // *error: the errno of opening, locking or reading
                       // it; a directory is EISDIR, a file of more than
                       // max_size bytes EFBIG, as the library has them
        kNotRegular,   // a device, a pipe or a socket, which cannot be
                       // replaced: found without reading or blocking
        kLockTimedOut, // another process held its lock past the timeout
    };

    // Opens, locks and reads `path`, up to `max_size` bytes: a regular
    // file larger than that is refused from its size, unread. The lock is
    // taken on the file that `path` names once it is held: an editor that
    // replaced the file meanwhile makes it try again, so that two edits
    // never both start from the same old bytes.
    Opened Open(const std::string &path, std::size_t max_size, int *error,
                const LockWait &wait = LockWait());

    // Whether the file changed since it was read, by a writer that does
    // not lock (an appender, say): its size, times or inode differ, or
    // `path` names another file now.
    bool Changed() const;

    // Reads the file again, as Open did; false with *error (an errno).
    bool Reread(std::size_t max_size, int *error);

    const std::string &bytes() const { return bytes_; }
    const struct stat &status() const { return status_; }
    int fd() const { return fd_; } // open for reading

  private:
    bool ReadLocked(std::size_t max_size);

    int fd_ = -1;
    std::string path_;
    std::string bytes_;
    struct stat status_ {};
};

// The file that an edit of `path` writes: `path` itself, or where its
// chain of symbolic links ends (each link's relative target read from the
// link's directory, as the kernel reads it), so that the edit replaces the
// target and keeps the links. False with *refusal for a link that leads
// nowhere, or any link when `follow_links` is false. A `path` that does
// not exist is its own target: opening it tells why.
bool ResolveTarget(const std::string &path, bool follow_links,
                   std::string *target, std::string *refusal);

// Why `file` cannot be replaced by a new file without changing what it is
// to others (empty when it can): a file of several hard links would lose
// the others, which keep the old bytes.
std::string ReplaceRefusal(const LockedFile &file);

// Why ReplaceFile and RewriteInPlace wrote nothing when LockedFile::Changed
// said so just before the new bytes would have taken the old ones' place.
extern const char kChangedMeanwhile[];

// Writes `bytes` to an unnamed new file in `path`'s directory, gives it
// `original`'s owner, group, extended attributes (POSIX ACLs among them)
// and mode, flushes it to disk, and renames it over `path`: a crash or a
// kill at any moment leaves the old file or the new one, and nothing else.
// Where the file system has no unnamed files, the new file has a hidden
// name (.NAME.params-XXXXXX) that SIGTERM, SIGINT and SIGHUP remove, and
// that a later edit removes once it is a day old. On failure (a full disk,
// metadata that the new file cannot be given) the old file is untouched,
// the new one gone, and *error says why. A file that changed since it was
// read (LockedFile::Changed, checked just before the rename) is left as
// it is, with *error kChangedMeanwhile.
bool ReplaceFile(const std::string &path, const std::string &bytes,
                 const LockedFile &original, std::string *error);

// Writes `bytes` over `original`'s own bytes (the same inode, so that its
// hard links, owner and attributes stay as they are) and flushes them. Not
// atomic: a crash meanwhile can leave part of the new bytes. A file that
// changed since it was read is not written (kChangedMeanwhile).
bool RewriteInPlace(const std::string &path, const std::string &bytes,
                    const LockedFile &original, std::string *error);

} // namespace params_cli

#endif // PARAMS_CLI_FILE_EDIT_H
