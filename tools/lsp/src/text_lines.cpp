// SPDX-License-Identifier: MIT
#include "text_lines.h"

#include <algorithm>
#include <cstring>

namespace params_lsp {

namespace {

// The length of the UTF-8 sequence at bytes[i], 1 for a byte that starts
// none; and how many UTF-16 units it is.
std::size_t SequenceAt(std::string_view bytes, std::size_t i,
                       std::size_t *utf16) {
    // A plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t n = 1;
    // Leads 0xF0 to 0xF4 take 4 bytes, 0xE0 to 0xEF 3 and 0xC2 to 0xDF 2. Continuation bytes, and
    // 0xC0 and 0xC1, stay at 1.
    if (b >= 0xF0 && b < 0xF5)
        n = 4;
    else if (b >= 0xE0)
        n = 3;
    else if (b >= 0xC2)
        n = 2;
    // Undoes the 3 that bytes from 0xF5 up got above. A sequence cut off by the end also counts as
    // single bytes, which keeps the loop below inside the text.
    if (b >= 0xF5 || i + n > bytes.size())
        n = 1;
    // A byte that continues nothing makes n 1 and so ends the loop: in C3 28 the C3 stands alone.
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
            n = 1;
    *utf16 = n == 4 ? 2 : 1;
    return n;
}

} // namespace

std::size_t Units(std::string_view bytes, Encoding e) {
    if (e == Encoding::kUtf8)
        return bytes.size();
    std::size_t units = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // A shortcut for ASCII. In UTF-16 a letter of 1 byte, one of 2 and an emoji of 4 make 1 +
        // 1 + 2 = 4 units.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++units;
            ++i;
            continue;
        }
        std::size_t u = 0;
        i += SequenceAt(bytes, i, &u);
        units += u;
    }
    return units;
}

std::size_t BytesFor(std::string_view bytes, std::size_t units, Encoding e) {
    if (e == Encoding::kUtf8)
        return std::min(units, bytes.size());
    std::size_t i = 0;
    // For a 4-byte emoji followed by "x", 1 unit gives 0 bytes, 2 give 4 and 3 give 5. Units
    // beyond the end give the whole size.
    while (i < bytes.size() && units > 0) {
        std::size_t u = 0;
        const std::size_t n = SequenceAt(bytes, i, &u);
        if (u > units)
            break; // inside a surrogate pair: the character's start
        units -= u;
        i += n;
    }
    return i;
}

void TextLines::Reset(std::string_view text) {
    starts_.clear();
    // Must be emptied too, since Starts() prefers this table whenever it has entries.
    protocol_starts_.clear();
    // The first line starts at 0 even in an empty text, so after Reset the table is never empty;
    // LibraryStart and PositionOf rely on that.
    starts_.push_back(0);
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        const void *nl =
            std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (nl == nullptr)
            break;
        p = static_cast<const char *>(nl) + 1;
        // A newline at the very end opens one more, empty line: "a\nb\n" gives 0, 2, 4.
        starts_.push_back(static_cast<std::size_t>(p - text.data()));
    }
    starts_.shrink_to_fit();
    AddLoneCarriageReturns(text);
}

// Most files have no lone CR, and then the protocol's lines are the
// library's; only a file with one pays for a second table.
void TextLines::AddLoneCarriageReturns(std::string_view text) {
    std::size_t line = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', cr + 1)) {
        if (cr + 1 < text.size() && text[cr + 1] == '\n')
            continue;
        if (protocol_starts_.empty())
            protocol_starts_.reserve(starts_.size() + 1);
        // Merges both kinds of start in order. "a\rb\nc" has library starts 0 and 4; the CR at 1
        // first takes over 0, then adds 2, and the rest appends 4. line carries on between CRs, so
        // each start is copied once.
        for (; line < starts_.size() && starts_[line] <= cr; ++line)
            protocol_starts_.push_back(starts_[line]);
        protocol_starts_.push_back(cr + 1);
    }
    if (protocol_starts_.empty())
        return;
    protocol_starts_.insert(protocol_starts_.end(), starts_.begin() + line,
                            starts_.end());
}

std::size_t TextLines::LibraryStart(std::size_t line) const {
    return line < starts_.size() ? starts_[line] : starts_.back();
}

std::string_view TextLines::Line(std::string_view text,
                                 std::size_t line) const {
    const std::vector<std::size_t> &starts = Starts();
    if (line >= starts.size())
        return {};
    // The text is passed in anew on each call, so the offsets are clamped in case it is shorter
    // than the one given to Reset.
    const std::size_t begin = std::min(starts[line], text.size());
    std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
    end = std::max(begin, std::min(end, text.size()));
    // Only a line with another after it has an end to strip. A newline goes first and then a CR,
    // which covers "\r\n" as well as a lone CR.
    if (line + 1 < starts.size() && end > begin && text[end - 1] == '\n')
        --end;
    if (line + 1 < starts.size() && end > begin && text[end - 1] == '\r')
        --end;
    return text.substr(begin, end - begin);
}

std::size_t TextLines::Offset(std::string_view text, Position p,
                              Encoding e) const {
    const std::vector<std::size_t> &starts = Starts();
    if (p.line >= starts.size())
        return text.size();
    const std::string_view line = Line(text, p.line);
    return starts[p.line] + BytesFor(line, p.character, e);
}

Position TextLines::PositionOf(std::string_view text, std::size_t offset,
                               Encoding e) const {
    const std::vector<std::size_t> &starts = Starts();
    offset = std::min(offset, text.size());
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    const auto line = static_cast<std::size_t>(it - starts.begin()) - 1;
    const std::string_view bytes = Line(text, line);
    // An offset within the line end counts as the end of the line: 3 in "ab\r\n" becomes character
    // 2.
    const std::size_t in_line = std::min(offset - starts[line], bytes.size());
    return Position{line, Units(bytes.substr(0, in_line), e)};
}

Position TextLines::FromPlace(std::string_view text, std::size_t line,
                              std::size_t column, Encoding e) const {
    if (line == 0)
        return Position{};
    // A place past the last line becomes the end of the text's last protocol line.
    if (line > starts_.size())
        return LineEnd(text, Count() - 1, e);
    // The library's line, without its newline (and a CR before that).
    const std::size_t begin = starts_[line - 1];
    // The next start less one is the newline itself, so end leaves it out.
    std::size_t end = line < starts_.size() ? starts_[line] - 1 : text.size();
    if (line < starts_.size() && end > begin && text[end - 1] == '\r')
        --end;
    const std::size_t in_line =
        std::min(column > 0 ? column - 1 : 0, end - begin);
    return PositionOf(text, begin + in_line, e);
}

Position TextLines::LineEnd(std::string_view text, std::size_t line,
                            Encoding e) const {
    return Position{line, Units(Line(text, line), e)};
}

} // namespace params_lsp
