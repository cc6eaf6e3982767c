// SPDX-License-Identifier: MIT
// The requests the server answers, each a function of the document (and
// the settings) to the result's JSON; the server (server.cpp) routes the
// messages to them.
#ifndef PARAMS_LSP_FEATURES_H
#define PARAMS_LSP_FEATURES_H

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "analysis.h"
#include "document_store.h"

namespace params_lsp {

using json = nlohmann::json;

// JSON of the protocol's shapes.
json PositionJson(Position p);
json RangeJson(Position start, Position end);
Position PositionParam(const json &params); // params.position
// The range of bytes [begin, end) of the document.
json RangeOfBytes(const Document &doc, std::size_t begin, std::size_t end,
                  Encoding e);

// The bytes of the files a recording read, for positions in them: the
// document's own as the client has them, the includes' from disk, each
// read once.
struct FileText {
    std::string text;
    TextLines lines;
};
class FileTexts {
  public:
    FileTexts(const Document &doc, const params::recording &r)
        : doc_(doc), recording_(r) {}
    std::string_view Text(std::size_t file);
    // The location of bytes `span` of the item's file.
    json Location(const params::recorded_item &item, Span span, Encoding e);

  private:
    const FileText &Of(std::size_t file);
    const Document &doc_;
    const params::recording &recording_;
    std::map<std::size_t, FileText> files_;
};

// The publishDiagnostics notification for `doc`, as JSON text: each
// diagnostic is written as it is made, so that a document of many holds
// them once, as text.
std::string DiagnosticsMessage(Document &doc, const Settings &settings);

json Hover(Document &doc, const Settings &settings, const json &params);
json Completion(Document &doc, const Settings &settings, const json &params);
json Definition(Document &doc, const Settings &settings, const json &params);
json References(Document &doc, const Settings &settings, const json &params);
json DocumentSymbols(Document &doc, const Settings &settings);
json FoldingRanges(Document &doc, const Settings &settings);
json Formatting(Document &doc, const Settings &settings, const json &params);
json RangeFormatting(Document &doc, const Settings &settings,
                     const json &params);
json CodeActions(Document &doc, const Settings &settings, const json &params);

} // namespace params_lsp

#endif // PARAMS_LSP_FEATURES_H
