// SPDX-License-Identifier: MIT
// The open documents, by URI: their text as the client last sent it, the
// version, and their lines; the edits of textDocument/didChange applied.
#ifndef PARAMS_LSP_DOCUMENT_STORE_H
#define PARAMS_LSP_DOCUMENT_STORE_H

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "text_lines.h"

namespace params_lsp {

struct Analysis; // analysis.h

struct Document {
    std::string uri;
    std::string path; // the file the URI names, as includes resolve from
    std::string text;
    std::int64_t version = 0;
    TextLines lines;
    bool needs_diagnostics = true;
    // Diagnostics made for the current text but not yet sent, as input
    // came in while they were made (which may have superseded them).
    std::optional<std::string> unpublished; // a publishDiagnostics message
    // What the features read, for the current text (null until asked).
    std::shared_ptr<const Analysis> analysis;

    void SetText(std::string new_text);
};

// The path of a file: URI ("file:///a%20b.conf" -> "/a b.conf"); other
// URIs are kept whole, as a name that opens no file.
std::string PathOfUri(const std::string &uri);
std::string UriOfPath(const std::string &path);

class DocumentStore {
  public:
    Document &Open(const std::string &uri, std::string text,
                   std::int64_t version);
    void Close(const std::string &uri) { documents_.erase(uri); }
    Document *Find(const std::string &uri);
    // Applies didChange's contentChanges: each a whole text, or a range and
    // its new text. False (the document unchanged past the bad one) for a
    // change that is not one.
    bool Change(Document &doc, const nlohmann::json &changes, Encoding e);

    std::map<std::string, Document> &All() { return documents_; }

  private:
    std::map<std::string, Document> documents_;
};

} // namespace params_lsp

#endif // PARAMS_LSP_DOCUMENT_STORE_H
