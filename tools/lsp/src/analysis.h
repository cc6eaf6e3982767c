// SPDX-License-Identifier: MIT
// What the features read of a document: its parse kept whole (the
// library's recording, includes followed from the document's own path),
// and the schema associated with it, if any.
#ifndef PARAMS_LSP_ANALYSIS_H
#define PARAMS_LSP_ANALYSIS_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document_store.h"
#include "params/record.hpp"
#include "schema_use.h"

namespace params_lsp {

// What the client chose at initialize.
struct Settings {
    Encoding encoding = Encoding::kUtf16;
    std::optional<std::string> schema; // initializationOptions.schema
    // initializationOptions.followIncludes: false reads include lines as
    // parameters, as `params lint --no-include` does.
    bool follow_includes = true;
};

struct Analysis {
    params::recording recording;
    std::optional<params_cli::Schema> schema;
};

// The options every parse of a document uses: includes followed unless
// the client said not to, each include as large as the command lets a
// file be (the document itself is in memory already), skipped lines kept.
params::options ParseOptions(const Settings &settings);

// The schema for the document: the client's, else as the command finds
// one (a "#:schema PATH" comment in its text, the nearest .params.json).
std::optional<params_cli::Schema> SchemaOf(const Document &doc,
                                           const Settings &settings);

// The analysis of the document's current text; kept with it when the
// text is small enough that its recording costs little.
std::shared_ptr<const Analysis> AnalysisOf(Document &doc,
                                           const Settings &settings);

// The recorded items that are the document's own (file 0), in order.
std::vector<const params::recorded_item *> OwnItems(const Analysis &a);

// The document's own item whose lines hold `line` (from 0), or null.
const params::recorded_item *ItemOnLine(const Analysis &a, std::size_t line);

// The section that a parameter written on `line` (from 0) would be read
// under: the last header delivered before the document's next item,
// includes' too. "" before any header.
std::string SectionAtLine(const Analysis &a, std::size_t line);

// Every parameter `name` of `section` (names folded as a schema matches
// them), in the order read, includes' too.
std::vector<const params::recorded_item *>
Occurrences(const Analysis &a, std::string_view section, std::string_view name);

// The byte range of a parameter's name within its item (offsets into its
// file), and of its value.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};
Span NameSpan(std::string_view text, const params::recorded_item &item);
Span ValueSpan(std::string_view text, const params::recorded_item &item);

} // namespace params_lsp

#endif // PARAMS_LSP_ANALYSIS_H
