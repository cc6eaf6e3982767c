// SPDX-License-Identifier: MIT
#include "lint/source_text.h"

#include <algorithm>

#include "host/alloc.h"
#include "host/loadfile.h"

namespace params {
namespace lint_engine {

namespace {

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
    SourceText text(std::string_view(data, size));
    text.owned_.reset(data);
    return text;
}

LineColumn SourceText::At(std::size_t offset) const {
    if (line_starts_.empty()) {
        line_starts_.push_back(StartsWithBom(bytes_) ? 3 : 0);
        for (std::size_t i = bytes_.find('\n'); i != std::string_view::npos;
             i = bytes_.find('\n', i + 1))
            line_starts_.push_back(i + 1);
    }
    const auto next =
        std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    if (next == line_starts_.begin()) // inside the byte-order mark
        return LineColumn{1, 1};
    const std::size_t start = *(next - 1);
    return LineColumn{static_cast<std::size_t>(next - line_starts_.begin()),
                      offset - start + 1};
}

std::string_view SourceText::LineFrom(std::size_t offset) const {
    const std::string_view rest =
        bytes_.substr(std::min(offset, bytes_.size()));
    return rest.substr(0, rest.find('\n'));
}

std::optional<std::string> LoadFile(const std::string &path,
                                    std::size_t max_file_size) {
    std::optional<SourceText> text = SourceText::Load(path, max_file_size);
    if (!text)
        return std::nullopt;
    return std::string(text->bytes());
}

} // namespace lint_engine
} // namespace params
