// SPDX-License-Identifier: MIT
// What file_edit.h promises, as Windows can keep it (the POSIX build takes
// file_edit.cpp, file_target.cpp, file_replace.cpp and file_metadata.cpp).
//
// - The lock is LockFileEx on one byte far past any file's end: another
//   editor waits for it, and a reader, whom Windows' byte-range locks
//   would otherwise refuse, reads on.
// - A file's identity is its volume's serial number and its file index;
//   Changed() compares its size, last-write and change times (FILETIME,
//   kept in status()'s st_mtime and st_ctime as 100 ns counts).
// - The new file is written under a hidden name beside the old one and
//   put in its place by ReplaceFileW, which keeps the old file's security
//   descriptor (owner and access list), attributes and creation time.
//   Wine's ReplaceFileW leaves a moment with no file of that name, so an
//   editor that finds none waits a little for one to appear.
// - Symbolic links and junctions are not followed: an edit through one is
//   refused, so that the edit never replaces the link itself.
// Paths are UTF-8, as the library takes them.
#include <windows.h>
// The Win32 macro for ReplaceFileA/W would rename ours, file_edit.h's.
#undef ReplaceFile

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "file_edit.h"

namespace params_cli {

namespace {

std::wstring Wide(const std::string &path) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n) - 1);
    // Windows' own separator, which every call takes (Wine's ReplaceFileW
    // takes a folder named with '/' for an invalid one).
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

std::string Why(const std::string &what, const std::string &path, DWORD error) {
    char *text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string reason =
        n > 0 ? std::string(text, n) : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.'))
        reason.pop_back();
    return what + " " + path + ": " + reason;
}

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenPath(const std::string &path, DWORD access) {
    return CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Opens `path` to read it, where another editor may be replacing it: the
// name missing for a moment (as under Wine's ReplaceFileW) is waited for,
// up to a tenth of a second.
HANDLE OpenWhileReplaced(const std::string &path) {
    for (int tries = 0;; ++tries) {
        const HANDLE h = OpenPath(path, GENERIC_READ);
        if (h != INVALID_HANDLE_VALUE || tries == 50 ||
            GetLastError() != ERROR_FILE_NOT_FOUND)
            return h;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    return GetFileInformationByHandle(a, &x) &&
           GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

bool PathIsFile(const std::string &path, HANDLE file) {
    const HANDLE now = OpenPath(path, 0);
    if (now == INVALID_HANDLE_VALUE)
        return false;
    const bool same = SameFile(now, file);
    CloseHandle(now);
    return same;
}

// What Changed() compares: the size, last-write and change times.
struct Stamp {
    std::int64_t size = -1, written = 0, changed = 0;
    std::uint32_t links = 0;
};

bool StampOf(HANDLE h, Stamp *stamp) {
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard,
                                      sizeof standard))
        return false;
    stamp->size = standard.EndOfFile.QuadPart;
    stamp->written = basic.LastWriteTime.QuadPart;
    stamp->changed = basic.ChangeTime.QuadPart;
    stamp->links = standard.NumberOfLinks;
    return true;
}

bool Lock(HANDLE h, const LockWait &wait) {
    return WaitForLock(wait, [h] {
        OVERLAPPED far_byte{};
        far_byte.Offset = 0xFFFFFFFEu;
        far_byte.OffsetHigh = 0x7FFFFFFFu;
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                       0, 1, 0, &far_byte))
            return LockTry::kTaken;
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return LockTry::kHeld;
        errno = ErrnoOf(error);
        return LockTry::kFailed;
    });
}

bool WriteAll(HANDLE h, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &put, nullptr) ||
            put == 0)
            return false;
        done += put;
    }
    return true;
}

std::string RandomSuffix() {
    static const char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

// ".NAME.params-XXXXXX" beside `path`, whichever slash ends its folder,
// NAME cut short so that the whole fits in a name of 255 characters.
std::string TempBeside(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t room = 255 - std::strlen(".") - std::strlen(".params-") - 6;
    return path.substr(0, base) + "." + path.substr(base, room) + ".params-" +
           RandomSuffix();
}

} // namespace

LockedFile::~LockedFile() {
    if (fd_ >= 0)
        _close(fd_); // closes the handle, and so releases the lock
}

bool LockedFile::ReadLocked(std::size_t max_size) {
    Stamp stamp;
    if (!StampOf(HandleOf(fd_), &stamp)) {
        errno = ErrnoOf(GetLastError());
        return false;
    }
    status_ = {};
    status_.st_mode = S_IFREG | S_IREAD | S_IWRITE;
    status_.st_size = stamp.size;
    status_.st_mtime = stamp.written;
    status_.st_ctime = stamp.changed;
    status_.st_nlink = static_cast<short>(stamp.links);
    if (static_cast<std::uintmax_t>(stamp.size) > max_size) {
        errno = EFBIG;
        return false;
    }
    bytes_.clear();
    bytes_.reserve(static_cast<std::size_t>(stamp.size) + 1);
    return _lseeki64(fd_, 0, SEEK_SET) == 0 &&
           ReadBounded(fd_, max_size, &bytes_);
}

LockedFile::Opened LockedFile::Open(const std::string &path,
                                    std::size_t max_size, int *error,
                                    const LockWait &wait) {
    path_ = path;
    for (;;) {
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
            break;
        }
        const HANDLE h = OpenWhileReplaced(path);
        if (h == INVALID_HANDLE_VALUE) {
            errno = ErrnoOf(GetLastError());
            break;
        }
        if (GetFileType(h) != FILE_TYPE_DISK) { // a device or a pipe
            CloseHandle(h);
            return Opened::kNotRegular;
        }
        fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                              _O_RDONLY | _O_BINARY);
        if (fd_ < 0) {
            CloseHandle(h);
            break;
        }
        LARGE_INTEGER size;
        if (GetFileSizeEx(h, &size) &&
            static_cast<std::uintmax_t>(size.QuadPart) > max_size) {
            errno = EFBIG;
            break;
        }
        if (!Lock(h, wait)) {
            if (errno == ETIMEDOUT)
                return Opened::kLockTimedOut;
            break;
        }
        if (PathIsFile(path, h)) {
            if (!ReadLocked(max_size))
                break;
            return Opened::kYes;
        }
        _close(fd_); // replaced while we waited: lock the new one
        fd_ = -1;
    }
    *error = errno;
    return Opened::kUnreadable;
}

bool LockedFile::Changed() const {
    Stamp now;
    return !StampOf(HandleOf(fd_), &now) || now.size != status_.st_size ||
           now.written != status_.st_mtime || now.changed != status_.st_ctime ||
           !PathIsFile(path_, HandleOf(fd_));
}

bool ResolveTarget(const std::string &path, bool /*follow_links*/,
                   std::string *target, std::string *refusal) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        *refusal = "a symbolic link or junction: edits through links are not "
                   "made on Windows; edit the file it leads to";
        return false;
    }
    *target = path;
    return true;
}

bool ReplaceFile(const std::string &path, const std::string &bytes,
                 const LockedFile &original, std::string *error) {
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; h == INVALID_HANDLE_VALUE && tries < 100; ++tries) {
        temp = TempBeside(path);
        h = CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        *error = Why("cannot create a file beside", path, GetLastError());
        return false;
    }
    std::string why;
    if (!WriteAll(h, bytes) || !FlushFileBuffers(h))
        why = Why("cannot write", path, GetLastError());
    CloseHandle(h);
    if (why.empty() && original.Changed())
        why = kChangedMeanwhile;
    // The old file stays open, and locked, until this is done: a rename
    // over an open file is refused, ReplaceFileW is not. The new file
    // takes the old one's attributes, the hidden one of the temporary's
    // among them.
    if (why.empty() &&
        !ReplaceFileW(Wide(path).c_str(), Wide(temp).c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        why = Why("cannot write", path, GetLastError());
    if (why.empty())
        return true;
    DeleteFileW(Wide(temp).c_str());
    *error = why;
    return false;
}

bool RewriteInPlace(const std::string &path, const std::string &bytes,
                    const LockedFile &original, std::string *error) {
    const HANDLE h = OpenPath(path, GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE) {
        *error = Why("cannot write", path, GetLastError());
        return false;
    }
    if (!SameFile(h, HandleOf(original.fd())) || original.Changed()) {
        CloseHandle(h);
        *error = kChangedMeanwhile;
        return false;
    }
    const bool ok =
        WriteAll(h, bytes) && SetEndOfFile(h) && FlushFileBuffers(h);
    if (!ok)
        *error = Why("cannot write", path, GetLastError());
    CloseHandle(h);
    return ok;
}

} // namespace params_cli
