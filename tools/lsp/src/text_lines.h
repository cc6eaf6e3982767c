// SPDX-License-Identifier: MIT
// A document's lines, and the protocol's positions (a line from 0 and a
// character count in the negotiated encoding) against the library's
// (a line from 1 and a byte column from 1) and byte offsets. The two count
// lines differently: the library ends a line at a newline alone, the
// protocol (and every editor) at a carriage return alone too, so a file
// with a lone CR has more protocol lines than library lines.
#ifndef PARAMS_LSP_TEXT_LINES_H
#define PARAMS_LSP_TEXT_LINES_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace params_lsp {

enum class Encoding { kUtf8, kUtf16 };

struct Position {
    std::size_t line = 0;      // from 0
    std::size_t character = 0; // code units of the encoding
};

class TextLines {
  public:
    TextLines() = default;
    explicit TextLines(std::string_view text) { Reset(text); }
    void Reset(std::string_view text);

    // Protocol lines: their count, and the bytes of line `line` (from 0)
    // without its line end.
    std::size_t Count() const { return Starts().size(); }
    std::string_view Line(std::string_view text, std::size_t line) const;
    // Library lines (from 0, ended by a newline): their count and starts.
    std::size_t LibraryCount() const { return starts_.size(); }
    std::size_t LibraryStart(std::size_t line) const;

    // The byte offset of a position; past the line's end it is the end,
    // past the last line the text's end. Inside a character: its start.
    std::size_t Offset(std::string_view text, Position p, Encoding e) const;
    // The position of a byte offset.
    Position PositionOf(std::string_view text, std::size_t offset,
                        Encoding e) const;
    // A library place (line and byte column from 1; line 0 the file).
    Position FromPlace(std::string_view text, std::size_t line,
                       std::size_t column, Encoding e) const;
    Position LineEnd(std::string_view text, std::size_t line, Encoding e) const;

  private:
    void AddLoneCarriageReturns(std::string_view text);
    const std::vector<std::size_t> &Starts() const {
        return protocol_starts_.empty() ? starts_ : protocol_starts_;
    }
    std::vector<std::size_t> starts_;          // after each newline
    std::vector<std::size_t> protocol_starts_; // only when a lone CR exists
};

// Code units of `bytes` in the encoding (invalid UTF-8: a unit a byte).
std::size_t Units(std::string_view bytes, Encoding e);
// How many bytes of `bytes` make up `units` code units.
std::size_t BytesFor(std::string_view bytes, std::size_t units, Encoding e);

} // namespace params_lsp

#endif // PARAMS_LSP_TEXT_LINES_H
