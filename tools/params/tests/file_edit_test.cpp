// SPDX-License-Identifier: MIT
// Around an edit: the lock that keeps two editors from starting from the
// same bytes, and the replacement that leaves the old file whole when it
// fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_edit.h"
#include "support/platform.h"
#include "temp_dir.h"

namespace {

using params_cli::LockedFile;
using params_cli::ReplaceFile;
using params_lint_test::TempDir;

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

size_t FilesIn(const std::string &dir) {
    size_t n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++n;
    }
    return n;
}

// Windows has no POSIX mode or inode to compare: there the bytes, and
// nothing left beside them once the edit is done (Wine's ReplaceFileW
// keeps the old file, still open, under a name of its own until then).
TEST(ReplaceFile, NewBytesWithTheOldModeAndNothingLeftOver) {
    TempDir dir;
    const std::string path = dir.Write("a.conf", "x = 1\r\n");
#ifndef _WIN32
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
#endif
    auto file = std::make_unique<LockedFile>();
    int open_error = 0;
    ASSERT_EQ(file->Open(path, SIZE_MAX, &open_error),
              LockedFile::Opened::kYes);
    EXPECT_EQ(file->bytes(), "x = 1\r\n");
    const struct stat before = file->status();
    std::string error;
    ASSERT_TRUE(ReplaceFile(path, "x = 2\r\n", *file, &error)) << error;
    file.reset();
    EXPECT_EQ(Read(path), "x = 2\r\n");
    EXPECT_EQ(FilesIn(dir.Path("")), 1u);
#ifndef _WIN32
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file, renamed over
#else
    (void)before;
#endif
}

// A name near the longest a folder takes: the temporary's name, longer by
// its mark, is cut to fit.
TEST(ReplaceFile, ANameOfTheLongestLengthIsReplaced) {
    TempDir dir;
    const std::string path = dir.Write(std::string(250, 'n'), "x = 1\n");
    auto file = std::make_unique<LockedFile>();
    int open_error = 0;
    ASSERT_EQ(file->Open(path, SIZE_MAX, &open_error),
              LockedFile::Opened::kYes);
    std::string error;
    EXPECT_TRUE(ReplaceFile(path, "x = 2\n", *file, &error)) << error;
    file.reset();
    EXPECT_EQ(Read(path), "x = 2\n");
    EXPECT_EQ(FilesIn(dir.Path("")), 1u);
}

// A disk that fills up while the new file is written leaves the old one
// whole, and no half-written file beside it. A small tmpfs stands for the
// disk; mounting one takes root.
TEST(ReplaceFile, AFullDiskLeavesTheOldFileWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: no tmpfs to fill";
#else
    TempDir dir;
    const std::string mnt = dir.Path("small");
    std::filesystem::create_directory(mnt);
    if (mount("params-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string path = mnt + "/a.conf";
    std::ofstream(path) << "x = 1\n";
    LockedFile file;
    int open_error = 0;
    ASSERT_EQ(file.Open(path, SIZE_MAX, &open_error), LockedFile::Opened::kYes);
    std::string error;
    const bool replaced = ReplaceFile(
        path, "x = " + std::string(1 << 20, 'v') + "\n", file, &error);
    const std::string left = Read(path);
    const size_t files = FilesIn(mnt);
    umount(mnt.c_str());
    EXPECT_FALSE(replaced);
    EXPECT_NE(error.find("No space left on device"), std::string::npos)
        << error;
    EXPECT_EQ(left, "x = 1\n");
    EXPECT_EQ(files, 1u);
#endif
}

TEST(ReplaceFile, ADirectoryThatCannotTakeTheNewFileFails) {
    TempDir dir;
    LockedFile file;
    int open_error = 0;
    ASSERT_EQ(file.Open(dir.Write("a.conf", "x\n"), SIZE_MAX, &open_error),
              LockedFile::Opened::kYes);
    std::string error;
    EXPECT_FALSE(ReplaceFile("/no/such/dir/a.conf", "x\n", file, &error));
    EXPECT_NE(error.find("/no/such/dir"), std::string::npos) << error;
}

TEST(LockedFile, ASecondEditorWaitsAndThenReadsTheReplacement) {
    TempDir dir;
    const std::string path = dir.Write("a.conf", "old\n");
    std::string error;
    int open_error = 0;
    auto first = std::make_unique<LockedFile>();
    ASSERT_EQ(first->Open(path, SIZE_MAX, &open_error),
              LockedFile::Opened::kYes)
        << std::strerror(open_error);
    EXPECT_EQ(first->bytes(), "old\n");

    std::atomic<bool> second_in{false};
    std::string second_bytes;
    std::thread second([&] {
        LockedFile file;
        int why = 0;
        if (file.Open(path, SIZE_MAX, &why) == LockedFile::Opened::kYes)
            second_bytes = file.bytes();
        second_in = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second_in) << "the lock did not hold the second editor";
    // The first editor replaces the file and lets go: the second must
    // start from the new bytes, not from the file it waited on.
    ASSERT_TRUE(ReplaceFile(path, "new\n", *first, &error)) << error;
    first.reset();
    second.join();
    EXPECT_EQ(second_bytes, "new\n");
}

// Each way a file cannot be edited, with the errno that the command words
// as the library's "cannot open" (0 where it is no errno's).
TEST(LockedFile, RefusesWhatItCannotEdit) {
    TempDir dir;
    const std::string small = dir.Write("small.conf", "x = 1\n");
    struct Case {
        std::string path;
        std::size_t max_size;
        LockedFile::Opened opened;
        int error;
    };
    std::vector<Case> cases = {
        {dir.Path("none.conf"), SIZE_MAX, LockedFile::Opened::kUnreadable,
         ENOENT},
        {dir.Path(""), SIZE_MAX, LockedFile::Opened::kUnreadable, EISDIR},
        {small, 5, LockedFile::Opened::kUnreadable, EFBIG},
        {small, 6, LockedFile::Opened::kYes, 0},
    };
    // Found from the type, unread: a FIFO without a writer would block
    // the open for ever, a device could give without end.
#ifdef _WIN32
    cases.push_back({"NUL", SIZE_MAX, LockedFile::Opened::kNotRegular, 0});
#else
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    cases.push_back({"/dev/zero", 1024, LockedFile::Opened::kNotRegular, 0});
    cases.push_back(
        {"/dev/null", SIZE_MAX, LockedFile::Opened::kNotRegular, 0});
    cases.push_back({fifo, SIZE_MAX, LockedFile::Opened::kNotRegular, 0});
#endif
    for (const Case &c : cases) {
        LockedFile file;
        int error = 0;
        EXPECT_EQ(file.Open(c.path, c.max_size, &error), c.opened) << c.path;
        EXPECT_EQ(error, c.error) << c.path << ": " << std::strerror(error);
    }
}

// A writer that does not lock (an appender, say) changes the file while
// it is edited: the edit must not put the old bytes back over its change.
// Each way it can change; then, read again, the edit goes through.
TEST(LockedFile, AChangeByAWriterThatDoesNotLockIsNotOverwritten) {
    const struct {
        const char *what;
        void (*change)(const std::string &path);
    } changes[] = {
        {"appended",
         [](const std::string &path) {
             std::ofstream(path, std::ios::app) << "appended = 1\n";
         }},
        {"rewritten, same size",
         [](const std::string &path) {
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
             std::ofstream(path, std::ios::binary) << "x = 9\n";
         }},
        {"replaced",
         [](const std::string &path) {
             std::ofstream(path + ".new") << "y = 1\n";
             std::rename((path + ".new").c_str(), path.c_str());
         }},
    };
    for (const auto &c : changes)
        for (const bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (in_place ? ", in place" : ""));
            // Windows renames nothing over a file held open, as the edit
            // holds it: no other writer can replace it meanwhile.
            if (params_test::kWindows && std::string(c.what) == "replaced")
                continue;
            TempDir dir;
            const std::string path = dir.Write("a.conf", "x = 1\n");
            LockedFile file;
            int open_error = 0;
            ASSERT_EQ(file.Open(path, SIZE_MAX, &open_error),
                      LockedFile::Opened::kYes);
            c.change(path);
            const std::string changed = Read(path);
            EXPECT_TRUE(file.Changed());
            std::string error;
            const bool written =
                in_place
                    ? params_cli::RewriteInPlace(path, "x = 2\n", file, &error)
                    : ReplaceFile(path, "x = 2\n", file, &error);
            EXPECT_FALSE(written);
            const bool replaced = std::string(c.what) == "replaced";
            // In place, a file replaced is another inode: refused as such.
            if (!(replaced && in_place)) {
                EXPECT_EQ(error, params_cli::kChangedMeanwhile);
            }
            EXPECT_EQ(Read(path), changed);
            EXPECT_EQ(FilesIn(dir.Path("")), 1u);
            if (replaced)
                continue; // the lock is on the old inode: Open again
            ASSERT_TRUE(file.Reread(SIZE_MAX, &open_error));
            EXPECT_EQ(file.bytes(), changed);
            EXPECT_FALSE(file.Changed());
            EXPECT_TRUE(
                in_place ? params_cli::RewriteInPlace(path, "z\n", file, &error)
                         : ReplaceFile(path, "z\n", file, &error))
                << error;
            EXPECT_EQ(Read(path), "z\n");
        }
}

// Another editor's lock is waited for up to the timeout, with a word after
// the first second, and no longer.
TEST(LockedFile, TheWaitForALockEndsAtTheTimeout) {
    TempDir dir;
    const std::string path = dir.Write("a.conf", "x = 1\n");
    LockedFile holder;
    int open_error = 0;
    ASSERT_EQ(holder.Open(path, SIZE_MAX, &open_error),
              LockedFile::Opened::kYes);
    for (const double timeout : {0.0, 0.3, 1.3}) {
        SCOPED_TRACE(timeout);
        int told = 0;
        params_cli::LockWait wait;
        wait.timeout_seconds = timeout;
        wait.waiting = [&told] { ++told; };
        const auto start = std::chrono::steady_clock::now();
        LockedFile second;
        EXPECT_EQ(second.Open(path, SIZE_MAX, &open_error, wait),
                  LockedFile::Opened::kLockTimedOut);
        const double waited = std::chrono::duration<double>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
        EXPECT_GE(waited, timeout);
        EXPECT_LT(waited, timeout + 5); // a loaded machine is slow
        EXPECT_EQ(told, timeout > 1 ? 1 : 0);
    }
}

} // namespace
