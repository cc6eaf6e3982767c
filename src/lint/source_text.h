/* SPDX-License-Identifier: MIT */
// A file's bytes with its lines indexed, to place any byte as the library
// places items: LF ends a line, columns count bytes, and a byte-order mark
// at the start is not counted in line 1's columns.
#ifndef PARAMS_LINT_ENGINE_SOURCE_TEXT_H
#define PARAMS_LINT_ENGINE_SOURCE_TEXT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace params {
namespace lint_engine {

struct LineColumn {
    std::size_t line = 0;
    std::size_t column = 0;
};

class SourceText {
  public:
    // Bytes that the caller keeps while this lives.
    explicit SourceText(std::string_view bytes) : bytes_(bytes) {}

    // The file's bytes through the library's loader (so that a host that
    // serves files its own way lints what it parses), kept here as the
    // loader gives them, keeping to `max_file_size` as a parse does
    // (params_options); nothing when it cannot be read now.
    static std::optional<SourceText> Load(const std::string &path,
                                          std::size_t max_file_size);

    std::string_view bytes() const { return bytes_; }
    // Where the byte at `offset` stands (offset may be the file's length).
    LineColumn At(std::size_t offset) const;
    // The bytes of the line that starts at `offset`, up to (not including)
    // its LF or the end of the file.
    std::string_view LineFrom(std::size_t offset) const;

  private:
    struct Free {
        void operator()(char *p) const;
    };
    std::unique_ptr<char, Free> owned_;
    std::string_view bytes_;
    template <class Offset>
    LineColumn Place(const std::vector<Offset> &starts,
                     std::size_t offset) const;

    // Where each line starts, made when a finding is first placed (most
    // files have none to place), in 32 bits for a file that fits them.
    mutable std::vector<std::uint32_t> line_starts_;
    mutable std::vector<std::size_t> long_line_starts_;
};

// The same bytes as a string, for input that is read once (standard input,
// a pipe) and then parsed from memory.
std::optional<std::string> LoadFile(const std::string &path,
                                    std::size_t max_file_size);

} // namespace lint_engine
} // namespace params

#endif // PARAMS_LINT_ENGINE_SOURCE_TEXT_H
