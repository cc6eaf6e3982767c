/* SPDX-License-Identifier: MIT */
// A directory of files for one test, removed with everything in it when
// the test is done.
#ifndef PARAMS_LINT_TESTS_TEMP_DIR_H
#define PARAMS_LINT_TESTS_TEMP_DIR_H

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/platform.h"

namespace params_lint_test {

class TempDir {
  public:
    TempDir() {
        path_ = params_test::MakeTemporaryFolder(
            (std::filesystem::temp_directory_path() / "params-lint-XXXXXX")
                .string());
        if (path_.empty())
            throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Writes `bytes` as the file `name` in the directory; returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string Path(const std::string &name) const {
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

} // namespace params_lint_test

#endif // PARAMS_LINT_TESTS_TEMP_DIR_H
