// SPDX-License-Identifier: MIT
// A message's JSON, read with nlohmann-json's parser into its values.
#ifndef PARAMS_LSP_JSON_MESSAGE_H
#define PARAMS_LSP_JSON_MESSAGE_H

#include <nlohmann/json.hpp>
#include <string_view>

namespace params_lsp {

// The value of `body`, or a discarded value when it is no JSON. Strings
// are moved out of the parser as it reads them, not copied, so that a
// 100 MB document is held twice at most while it is read.
nlohmann::json ParseMessage(std::string_view body);

} // namespace params_lsp

#endif // PARAMS_LSP_JSON_MESSAGE_H
