// SPDX-License-Identifier: MIT
/*
 * The system calls that differ from POSIX (platform_posix.cpp), as Windows
 * has them. Paths are UTF-8 and opened through the wide calls, so any
 * name works; bytes that are not UTF-8 are taken in the ANSI code page, as
 * the C runtime's narrow calls would. Files are read in binary mode, so a
 * "\r\n" reaches the parser as it is in the file. stat() gives no inode
 * here, so a file's identity is its volume's serial number and its file
 * index. "/dev/stdin" names standard input, as it does where the parser
 * reads a file called "-".
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "host/internal.h"

namespace {

/* `path` as UTF-16, or empty when it is not UTF-8 (or is empty). */
std::wstring Wide(const char *path) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1,
                                      nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n) - 1);
    return wide;
}

bool IsStdin(const char *path) { return std::strcmp(path, "/dev/stdin") == 0; }

int Fail(int error) {
    errno = error;
    return -1;
}

/* errno for the last failed Win32 call. */
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

int FactsOfHandle(HANDLE h, params_file_facts *facts) {
    const DWORD type = GetFileType(h);
    BY_HANDLE_FILE_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    if (type == FILE_TYPE_DISK) {
        if (!GetFileInformationByHandle(h, &info))
            return Fail(ErrnoOf(GetLastError()));
    }
    const bool directory =
        type == FILE_TYPE_DISK &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts->device = info.dwVolumeSerialNumber;
    facts->node = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                  info.nFileIndexLow;
    facts->size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                  info.nFileSizeLow;
    facts->regular = type == FILE_TYPE_DISK && !directory ? 1 : 0;
    facts->directory = directory ? 1 : 0;
    return 0;
}

} // namespace

extern "C" int params_examine_path(const char *path, params_file_facts *facts) {
    if (IsStdin(path))
        return params_examine_stdin(facts);
    const std::wstring wide = Wide(path);
    /* No access asked for: the attributes alone, which neither blocks nor
     * needs the right to read; a directory opens only with backup
     * semantics. */
    HANDLE h = wide.empty() ? CreateFileA(path, 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE |
                                              FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                            : CreateFileW(wide.c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE |
                                              FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Fail(ErrnoOf(GetLastError()));
    const int result = FactsOfHandle(h, facts);
    CloseHandle(h);
    return result;
}

extern "C" int params_examine_descriptor(int fd, params_file_facts *facts) {
    const intptr_t h = _get_osfhandle(fd);
    if (h == -1)
        return Fail(EBADF);
    return FactsOfHandle(reinterpret_cast<HANDLE>(h), facts);
}

extern "C" int params_examine_stdin(params_file_facts *facts) {
    return params_examine_descriptor(0, facts);
}

extern "C" int params_open_for_reading(const char *path) {
    if (IsStdin(path)) {
        const int fd = _dup(0);
        if (fd >= 0)
            _setmode(fd, _O_BINARY);
        return fd;
    }
    const int flags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
    const std::wstring wide = Wide(path);
    const int fd =
        wide.empty() ? _open(path, flags) : _wopen(wide.c_str(), flags);
    if (fd >= 0)
        return fd;
    /* The runtime says EACCES for a directory; say what it is. */
    const int error = errno;
    params_file_facts facts;
    if (error == EACCES && params_examine_path(path, &facts) == 0 &&
        facts.directory != 0)
        return Fail(EISDIR);
    return Fail(error);
}

extern "C" long long params_read_some(int fd, void *into, size_t n) {
    const unsigned int count = n > INT_MAX ? INT_MAX : static_cast<unsigned>(n);
    return _read(fd, into, count);
}

/* Either slash separates; "C:name" is relative to the drive's current
 * directory, so it keeps its "C:" like a directory. */
extern "C" size_t params_directory_length(const char *path) {
    size_t length = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '/' || path[i] == '\\' || (i == 1 && path[i] == ':'))
            length = i + 1;
    return length;
}

/* "/x", "\x", "C:/x", "C:\x", and "\\server\share\x". */
extern "C" int params_path_is_absolute(const char *path) {
    if (path[0] == '/' || path[0] == '\\')
        return 1;
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') ||
                        (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':';
    return drive && (path[2] == '/' || path[2] == '\\') ? 1 : 0;
}
