// SPDX-License-Identifier: MIT
// The write of an edit: a new file renamed over the old one, or the old
// one rewritten in place.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "file_edit.h"
#include "file_metadata.h"

namespace params_cli {

namespace {

constexpr const char *kTempMark = ".params-";
constexpr size_t kRandomLength = 6;
constexpr time_t kStaleAfter = 24 * 60 * 60;
const int kCleanedSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::string Why(const std::string &what, const std::string &path) {
    return what + " " + path + ": " + std::strerror(errno);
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

// ".NAME.params-" that a temporary name starts with, NAME cut short so
// that the whole fits in a directory entry however long NAME is.
std::string TempPrefix(const std::string &path) {
    const size_t slash = path.rfind('/');
    const std::string base =
        slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t room = NAME_MAX - 1 - std::strlen(kTempMark) - kRandomLength;
    return "." + base.substr(0, room) + kTempMark;
}

std::string RandomSuffix() {
    static const char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[kRandomLength];
    if (getrandom(random, sizeof random, 0) != sizeof random)
        for (unsigned char &c : random) // no entropy yet: still unlikely
            c = static_cast<unsigned char>(std::rand());
    std::string suffix;
    for (unsigned char c : random)
        suffix += kLetters[c % (sizeof kLetters - 1)];
    return suffix;
}

// Temporary files of editors killed in their write (the fallback's names
// hold no unnamed file), once a day old: a younger one may be another
// editor's, at work.
void RemoveStale(const std::string &dir, const std::string &prefix) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    const time_t now = time(nullptr);
    while (const dirent *entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomLength ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && now - st.st_mtime > kStaleAfter)
            unlinkat(dirfd(d), entry->d_name, 0);
    }
    closedir(d);
}

// SIGTERM, SIGINT and SIGHUP held off while a temporary name is made or
// renamed, so that none comes between the two.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : kCleanedSignals)
            sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t before_;
};

// The named temporary file that a signal removes before it ends the run.
volatile sig_atomic_t g_temp_armed = 0;
const char *volatile g_temp_name = nullptr;

extern "C" void RemoveTempAndDie(int sig) {
    if (g_temp_armed)
        unlink(g_temp_name);
    signal(sig, SIG_DFL);
    raise(sig); // delivered once this handler returns
}

// Removes the named temporary file on SIGTERM, SIGINT and SIGHUP (those
// not ignored) from Arm() until destroyed or Disarm().
class TempNameGuard {
  public:
    TempNameGuard() {
        struct sigaction remove {};
        remove.sa_handler = RemoveTempAndDie;
        sigemptyset(&remove.sa_mask);
        for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
            sigaction(kCleanedSignals[i], nullptr, &before_[i]);
            if (before_[i].sa_handler != SIG_IGN)
                sigaction(kCleanedSignals[i], &remove, nullptr);
        }
    }
    ~TempNameGuard() {
        Disarm();
        for (size_t i = 0; i < std::size(kCleanedSignals); ++i)
            sigaction(kCleanedSignals[i], &before_[i], nullptr);
    }
    TempNameGuard(const TempNameGuard &) = delete;
    TempNameGuard &operator=(const TempNameGuard &) = delete;

    void Arm(const std::string &name) {
        g_temp_name = name.c_str();
        g_temp_armed = 1;
    }
    void Disarm() { g_temp_armed = 0; }

  private:
    struct sigaction before_[std::size(kCleanedSignals)];
};

// The new bytes and the old file's metadata, flushed; empty or why not.
std::string Fill(int fd, const std::string &bytes, const LockedFile &original,
                 const std::string &path) {
    if (!WriteAll(fd, bytes))
        return Why("cannot write", path);
    std::string why = KeepMetadata(original.fd(), original.status(), fd);
    if (!why.empty())
        return why;
    return fsync(fd) == 0 ? std::string() : Why("cannot write", path);
}

void SyncDirectory(const std::string &dir) {
    // The rename itself reaches the disk with the directory.
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
}

// An unnamed file in `dir`, or -1 with errno; EOPNOTSUPP where the file
// system has none. PARAMS_TEST_NO_TMPFILE=1 is a test hook: it makes the
// tests take the named fallback, which no file system at hand forces.
int OpenUnnamed(const std::string &dir) {
    const char *hook = std::getenv("PARAMS_TEST_NO_TMPFILE");
    if (hook != nullptr && std::strcmp(hook, "1") == 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Names the unnamed file `fd`; -1 with errno (EEXIST: the name is taken).
int LinkUnnamed(int fd, const std::string &name) {
    // The descriptor itself takes CAP_DAC_READ_SEARCH; /proc names it for
    // anyone.
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno == EEXIST)
        return -1;
    const std::string by_fd = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, by_fd.c_str(), AT_FDCWD, name.c_str(),
                  AT_SYMLINK_FOLLOW);
}

// Gives the unnamed file `fd` a hidden name and renames that over `path`,
// with the signals that would leave the name held off in between (a
// SIGKILL there, a few microseconds, is the one way to leave it).
std::string NameAndRename(int fd, const std::string &dir,
                          const std::string &prefix, const std::string &path,
                          const LockedFile &original) {
    const SignalsHeld held;
    if (original.Changed())
        return kChangedMeanwhile;
    for (;;) {
        const std::string temp = dir + "/" + prefix + RandomSuffix();
        if (LinkUnnamed(fd, temp) != 0) {
            if (errno == EEXIST)
                continue; // draw another name
            return Why("cannot create a file in", dir);
        }
        if (rename(temp.c_str(), path.c_str()) == 0)
            return std::string();
        const std::string why = Why("cannot write", path);
        unlink(temp.c_str());
        return why;
    }
}

std::string ReplaceUnnamed(int fd, const std::string &bytes,
                           const LockedFile &original, const std::string &dir,
                           const std::string &path) {
    std::string why = Fill(fd, bytes, original, path);
    if (why.empty())
        why = NameAndRename(fd, dir, TempPrefix(path), path, original);
    close(fd);
    return why;
}

// Where the file system has no unnamed files: a hidden name from the
// start, removed on failure and on the signals that end a run.
std::string ReplaceNamed(const std::string &bytes, const LockedFile &original,
                         const std::string &dir, const std::string &path) {
    std::string temp = dir + "/" + TempPrefix(path) + "XXXXXX";
    TempNameGuard guard;
    int fd;
    {
        const SignalsHeld held;
        fd = mkstemp(temp.data());
        if (fd < 0)
            return Why("cannot create a file in", dir);
        guard.Arm(temp);
    }
    std::string why = Fill(fd, bytes, original, path);
    if (close(fd) != 0 && why.empty())
        why = Why("cannot write", path);
    const SignalsHeld held;
    if (why.empty() && original.Changed())
        why = kChangedMeanwhile;
    if (why.empty() && rename(temp.c_str(), path.c_str()) != 0)
        why = Why("cannot write", path);
    if (!why.empty())
        unlink(temp.c_str());
    guard.Disarm();
    return why;
}

} // namespace

bool ReplaceFile(const std::string &path, const std::string &bytes,
                 const LockedFile &original, std::string *error) {
    const std::string dir = Directory(path);
    RemoveStale(dir, TempPrefix(path));
    const int fd = OpenUnnamed(dir);
    std::string why;
    if (fd >= 0)
        why = ReplaceUnnamed(fd, bytes, original, dir, path);
    else if (NoUnnamedFiles(errno))
        why = ReplaceNamed(bytes, original, dir, path);
    else
        why = Why("cannot create a file in", dir);
    if (!why.empty()) {
        *error = why;
        return false;
    }
    SyncDirectory(dir);
    return true;
}

bool RewriteInPlace(const std::string &path, const std::string &bytes,
                    const LockedFile &original, std::string *error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        *error = Why("cannot write", path);
        if (fd >= 0)
            close(fd);
        return false;
    }
    const struct stat &was = original.status();
    bool ok = st.st_dev == was.st_dev && st.st_ino == was.st_ino;
    if (!ok)
        errno = ESTALE; // replaced since it was locked: not the file read
    if (ok && original.Changed()) {
        *error = kChangedMeanwhile;
        close(fd);
        return false;
    }
    // A write by a user without CAP_FSETID drops the set-id bits: the
    // owner puts them back.
    ok = ok && WriteAll(fd, bytes) &&
         ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
         fstat(fd, &st) == 0 &&
         (st.st_mode == was.st_mode || fchmod(fd, was.st_mode & 07777) == 0) &&
         fsync(fd) == 0;
    if (!ok)
        *error = Why("cannot write", path);
    if (close(fd) != 0 && ok) {
        *error = Why("cannot write", path);
        ok = false;
    }
    return ok;
}

} // namespace params_cli
