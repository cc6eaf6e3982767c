// SPDX-License-Identifier: MIT
#include "lint/source_text.h"

#include <algorithm>

#include "host/alloc.h"
#include "host/loadfile.h"

namespace params {
namespace lint_engine {

namespace {

// substr() shortens to what is there, so fewer than three bytes simply compare unequal.
bool StartsWithBom(std::string_view bytes) {
    return bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

} // namespace

void SourceText::Free::operator()(char *p) const { params_free(p); }

std::optional<SourceText> SourceText::Load(const std::string &path,
                                           std::size_t max_file_size) {
    std::size_t size = 0;
    char *data = params_file_load_limited(path.c_str(), max_file_size, &size);
    if (data == nullptr)
        return std::nullopt;
    // The view is made over the loaded buffer before owned_ takes it; handing over the pointer
    // moves no bytes, so the view stays good.
    SourceText text(std::string_view(data, size));
    text.owned_.reset(data);
    return text;
}

namespace {

template <class Offset>
void IndexLines(std::string_view bytes, std::vector<Offset> *starts) {
    starts->push_back(StartsWithBom(bytes) ? 3 : 0);
    for (std::size_t i = bytes.find('\n'); i != std::string_view::npos;
         i = bytes.find('\n', i + 1))
        starts->push_back(static_cast<Offset>(i + 1));
}

} // namespace

template <class Offset>
LineColumn SourceText::Place(const std::vector<Offset> &starts,
                             std::size_t offset) const {
    const auto next =
        std::upper_bound(starts.begin(), starts.end(), offset,
                         [](std::size_t o, Offset start) { return o < start; });
    if (next == starts.begin()) // inside the byte-order mark
        return LineColumn{1, 1};
    const std::size_t start = *(next - 1);
    return LineColumn{static_cast<std::size_t>(next - starts.begin()),
                      offset - start + 1};
}

// The index is built on the first call and kept. No start exceeds the size, so 32-bit entries do
// up to UINT32_MAX bytes.
LineColumn SourceText::At(std::size_t offset) const {
    if (bytes_.size() > UINT32_MAX) {
        if (long_line_starts_.empty())
            IndexLines(bytes_, &long_line_starts_);
        return Place(long_line_starts_, offset);
    }
    if (line_starts_.empty())
        IndexLines(bytes_, &line_starts_);
    return Place(line_starts_, offset);
}

std::string_view SourceText::LineFrom(std::size_t offset) const {
    // substr() throws for a position past the end, hence the min().
    const std::string_view rest =
        bytes_.substr(std::min(offset, bytes_.size()));
    return rest.substr(0, rest.find('\n'));
}

std::optional<std::string> LoadFile(const std::string &path,
                                    std::size_t max_file_size) {
    std::optional<SourceText> text = SourceText::Load(path, max_file_size);
    if (!text)
        return std::nullopt;
    // Copied, because the buffer goes with `text` on return.
    return std::string(text->bytes());
}

} // namespace lint_engine
} // namespace params
