/* SPDX-License-Identifier: MIT */
// Test support: a directory of its own under the system's temporary
// directory, removed with everything in it when the object goes. Includes
// are followed through the real file system (the library tells files apart
// by device and inode), so the tests that follow them write their files
// here. No test framework.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/platform.h"

namespace params_test {

class TempDir {
  public:
    TempDir()
        : path_(
              MakeTemporaryFolder(TemporaryFolder() + "/params_test_XXXXXX")) {}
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
        return MakeFifo(p) == 0 ? p : "";
    }

  private:
    std::string path_;
};

} // namespace params_test
