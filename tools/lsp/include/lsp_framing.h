// SPDX-License-Identifier: MIT
// The base protocol's framing: "Content-Length: N\r\n" (and any other
// header), an empty line, then N bytes of JSON. FrameReader takes bytes as
// they come, in any pieces, and gives back whole bodies.
#ifndef PARAMS_LSP_FRAMING_H
#define PARAMS_LSP_FRAMING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace params_lsp {

class FrameReader {
  public:
    enum class Status {
        kMessage,   // *body holds one message
        kNeedMore,  // no whole message yet
        kBadHeader, // a header part without a usable Content-Length; its
                    // bytes are dropped, and reading goes on after them
    };

    // A body longer than this is refused as a bad header (and skipped).
    explicit FrameReader(std::size_t max_body = std::size_t{1} << 31)
        : max_body_(max_body) {}

    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    Status Next(std::string *body);
    // Bytes fed and not yet given back.
    std::size_t Buffered() const { return buffer_.size() - start_; }

  private:
    // Length of the header part's value, or npos when it has none.
    std::size_t ContentLength(std::string_view header) const;
    void Compact();

    std::string buffer_;
    std::size_t start_ = 0; // where the next message starts
    std::size_t skip_ = 0;  // body bytes of a refused message still to drop
    std::size_t max_body_;
};

// The frame for one body.
std::string Frame(std::string_view body);
// The header alone, for a body written after it.
std::string FrameHeader(std::size_t body_length);

} // namespace params_lsp

#endif // PARAMS_LSP_FRAMING_H
