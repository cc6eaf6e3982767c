// SPDX-License-Identifier: MIT
// The protocol's small shapes: positions, ranges, locations.
#include <fstream>
#include <iterator>

#include "lsp_features.h"

namespace params_lsp {

// Builds the protocol's JSON for positions and ranges from byte offsets, and reads a position back
// out of a request. Locations may lie in the open document, which is file 0 and is taken from
// memory, or in another recorded file, which is read from disk on first use and then kept with its
// line table.
json PositionJson(Position p) {
    return {{"line", p.line}, {"character", p.character}};
}

json RangeJson(Position start, Position end) {
    return {{"start", PositionJson(start)}, {"end", PositionJson(end)}};
}

// A missing key or a value of the wrong type throws a json::exception, which the dispatcher
// answers as invalid params.
Position PositionParam(const json &params) {
    const json &p = params.at("position");
    return Position{p.at("line").get<std::size_t>(),
                    p.at("character").get<std::size_t>()};
}

json RangeOfBytes(const Document &doc, std::size_t begin, std::size_t end,
                  Encoding e) {
    return RangeJson(doc.lines.PositionOf(doc.text, begin, e),
                     doc.lines.PositionOf(doc.text, end, e));
}

const FileText &FileTexts::Of(std::size_t file) {
    auto it = files_.find(file);
    if (it != files_.end())
        return it->second;
    FileText t;
    // An index out of range, or a file that cannot be opened, gives an empty text; that result is
    // kept as well, so the file is not tried again.
    if (file != 0 && file < recording_.files.size()) {
        std::ifstream in(recording_.files[file].name, std::ios::binary);
        t.text.assign(std::istreambuf_iterator<char>(in),
                      std::istreambuf_iterator<char>());
    }
    // The table holds offsets and no pointers into the text, so both can be moved together into
    // the map.
    t.lines.Reset(t.text);
    return files_.emplace(file, std::move(t)).first->second;
}

json FileTexts::Location(const params::recorded_item &item, Span span,
                         Encoding e) {
    const std::size_t file = item.where.file;
    if (file == 0)
        return {{"uri", doc_.uri},
                {"range", RangeOfBytes(doc_, span.begin, span.end, e)}};
    const FileText &t = Of(file);
    return {{"uri", UriOfPath(recording_.files.at(file).name)},
            {"range", RangeJson(t.lines.PositionOf(t.text, span.begin, e),
                                t.lines.PositionOf(t.text, span.end, e))}};
}

std::string_view FileTexts::Text(std::size_t file) {
    if (file == 0)
        return doc_.text;
    return Of(file).text;
}

} // namespace params_lsp
