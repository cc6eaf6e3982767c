// SPDX-License-Identifier: MIT
#include "lsp_framing.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace params_lsp {

namespace {

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

std::size_t FrameReader::ContentLength(std::string_view header) const {
    constexpr std::string_view kName = "content-length:";
    std::size_t found = std::string_view::npos;
    while (!header.empty()) {
        const std::size_t end = header.find("\r\n");
        const std::string_view line = header.substr(0, end);
        header.remove_prefix(end == std::string_view::npos ? header.size()
                                                           : end + 2);
        if (!StartsWithNoCase(line, kName))
            continue;
        std::string_view digits = line.substr(kName.size());
        while (!digits.empty() &&
               (digits.front() == ' ' || digits.front() == '\t'))
            digits.remove_prefix(1);
        while (!digits.empty() &&
               (digits.back() == ' ' || digits.back() == '\t'))
            digits.remove_suffix(1);
        if (digits.empty() || digits.size() > 12)
            return std::string_view::npos;
        std::size_t n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::string_view::npos;
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        found = n;
    }
    return found;
}

void FrameReader::Compact() {
    // Dropping what was read only now and then keeps each byte's cost
    // constant however the input is cut; and the room of a large message
    // is given back once it is read.
    if (start_ == 0 || (start_ < buffer_.size() && start_ <= (1u << 20)))
        return;
    std::string rest(buffer_, start_);
    if (buffer_.capacity() > (std::size_t{1} << 20))
        buffer_ = std::move(rest);
    else
        buffer_.assign(rest);
    start_ = 0;
}

FrameReader::Status FrameReader::Next(std::string *body) {
    if (skip_ > 0) {
        const std::size_t n = std::min(skip_, buffer_.size() - start_);
        start_ += n;
        skip_ -= n;
        Compact();
        if (skip_ > 0)
            return Status::kNeedMore;
    }
    const std::size_t end = buffer_.find("\r\n\r\n", start_);
    if (end == std::string::npos) {
        // A header part never grows without bound: with no end in 64 KB
        // it is no header.
        if (buffer_.size() - start_ > 65536) {
            start_ = buffer_.size() - 3;
            Compact();
            return Status::kBadHeader;
        }
        return Status::kNeedMore;
    }
    const std::string_view header(buffer_.data() + start_, end - start_);
    const std::size_t length = ContentLength(header);
    if (length == std::string_view::npos || length > max_body_) {
        start_ = end + 4;
        if (length != std::string_view::npos)
            skip_ = length; // dropped as it comes, never held
        Compact();
        return Status::kBadHeader;
    }
    const std::size_t body_start = end + 4;
    if (buffer_.size() - body_start < length) {
        // Room for the whole message at once, not grown by doubling.
        if (length > (std::size_t{1} << 20))
            buffer_.reserve(body_start + length);
        return Status::kNeedMore;
    }
    if (start_ == 0 && body_start + length == buffer_.size()) {
        // The message is all the buffer holds (a large one, read to its
        // end): handed over, not copied.
        buffer_.erase(0, body_start);
        body->swap(buffer_);
        buffer_.clear();
        return Status::kMessage;
    }
    body->assign(buffer_, body_start, length);
    start_ = body_start + length;
    Compact();
    return Status::kMessage;
}

std::string FrameHeader(std::size_t body_length) {
    return "Content-Length: " + std::to_string(body_length) + "\r\n\r\n";
}

std::string Frame(std::string_view body) {
    std::string out = FrameHeader(body.size());
    out.append(body);
    return out;
}

} // namespace params_lsp
