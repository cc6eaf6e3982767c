// SPDX-License-Identifier: MIT
#include "document_store.h"

#include <utility>

namespace params_lsp {

using json = nlohmann::json;

// Every change of text has to go through here: the line table, the unsent diagnostics and the
// analysis all describe one text and are renewed together. Code still holding the old analysis by
// its shared pointer keeps it alive.
void Document::SetText(std::string new_text) {
    text = std::move(new_text);
    // A large text comes in a buffer grown by doubling (the JSON reader's):
    // what it holds beyond the text stays held as long as the document is
    // open.
    if (text.capacity() - text.size() > (std::size_t{1} << 20))
        text.shrink_to_fit();
    lines.Reset(text);
    needs_diagnostics = true;
    unpublished.reset();
    analysis.reset();
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
           c == '~' || c == '/';
}

// Throws a json exception when a member is missing or is not a number; Change catches it.
Position PositionFrom(const json &p) {
    return Position{p.at("line").get<std::size_t>(),
                    p.at("character").get<std::size_t>()};
}

} // namespace

std::string PathOfUri(const std::string &uri) {
    constexpr std::string_view kFile = "file://";
    if (uri.compare(0, kFile.size(), kFile) != 0)
        return uri;
    std::string path;
    for (std::size_t i = kFile.size(); i < uri.size(); ++i) {
        // Both digits have to lie inside the string. For "%2F" they are 2 and 15, giving byte 47,
        // a slash. A percent sign without two hex digits after it is kept as it stands.
        const int hi = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
        const int lo = i + 2 < uri.size() ? HexValue(uri[i + 2]) : -1;
        if (uri[i] == '%' && hi >= 0 && lo >= 0) {
            path += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

std::string UriOfPath(const std::string &path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : path) {
        // Unsigned, as a byte above 127 could otherwise be negative and index outside the digits.
        // A space (0x20) gives "%20"; a multi-byte character is escaped byte by byte.
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

Document &DocumentStore::Open(const std::string &uri, std::string text,
                              std::int64_t version) {
    // Opening a URI that is already open reuses its entry and replaces the content. Map entries do
    // not move, so the reference holds until the document is closed.
    Document &doc = documents_[uri];
    doc.uri = uri;
    doc.path = PathOfUri(uri);
    doc.version = version;
    doc.SetText(std::move(text));
    return doc;
}

Document *DocumentStore::Find(const std::string &uri) {
    const auto it = documents_.find(uri);
    return it == documents_.end() ? nullptr : &it->second;
}

bool DocumentStore::Change(Document &doc, const json &changes, Encoding e) {
    if (!changes.is_array())
        return false;
    // Changes apply in order, each range being measured in the text the previous change left. A
    // bad change stops the loop, but those before it stay applied.
    for (const json &change : changes) {
        if (!change.is_object() || !change.contains("text") ||
            !change["text"].is_string())
            return false;
        std::string text = change["text"].get<std::string>();
        if (!change.contains("range")) {
            doc.SetText(std::move(text));
            continue;
        }
        const json &range = change["range"];
        std::size_t from = 0, to = 0;
        try {
            from =
                doc.lines.Offset(doc.text, PositionFrom(range.at("start")), e);
            to = doc.lines.Offset(doc.text, PositionFrom(range.at("end")), e);
        } catch (const json::exception &) {
            return false;
        }
        // A reversed range is taken as the same range, since the length below would wrap around
        // otherwise.
        if (to < from)
            std::swap(from, to);
        // With "abcdef", from 2, to 4 and "X" this gives "abXef". Equal offsets insert; an empty
        // text deletes.
        doc.text.replace(from, to - from, text);
        // Rebuilds the line table now, as the next change's offsets are looked up in it.
        doc.SetText(std::move(doc.text));
    }
    return true;
}

} // namespace params_lsp
