/* SPDX-License-Identifier: MIT */
// Test support: a directory of its own under the system's temporary
// directory, removed with everything in it when the object goes. Includes
// are followed through the real file system (the library tells files apart
// by device and inode), so the tests that follow them write their files
// here. No test framework.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace params_test {

class TempDir {
  public:
    TempDir() {
        const char *base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
            "/params_test_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Empty when the directory could not be made.
    const std::string &path() const { return path_; }

    // The path of `name` inside the directory.
    std::string operator/(const std::string &name) const {
        return path_ + "/" + name;
    }

    // Writes `bytes` to `name` (which may name a subdirectory, made as
    // needed); returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const {
        const std::string p = *this / name;
        std::error_code ec;
        std::filesystem::create_directories(
            std::filesystem::path(p).parent_path(), ec);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // Makes a FIFO named `name`; returns its path, or "" when it cannot.
    std::string Fifo(const std::string &name) const {
        const std::string p = *this / name;
        return ::mkfifo(p.c_str(), 0600) == 0 ? p : "";
    }

  private:
    std::string path_;
};

} // namespace params_test
