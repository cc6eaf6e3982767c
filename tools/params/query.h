// SPDX-License-Identifier: MIT
// What `params get` and `params list` share about the items they read:
// where an item comes from, names folded and compared as get must, and
// the JSON object of one.
#ifndef PARAMS_CLI_QUERY_H
#define PARAMS_CLI_QUERY_H

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "params/record.hpp"

namespace params_cli {

// Where an item comes from: its file's name and its line.
struct Origin {
    std::string_view file;
    std::size_t line = 0;
};

Origin OriginOf(const params::recording &r, const params::recorded_item &item);

// A name as the parser leaves it: each run of blanks one space, none at
// either end.
std::string NormaliseName(std::string_view name);

// Whether two normalised names are the same, byte for byte or ignoring
// ASCII case.
bool SameName(std::string_view a, std::string_view b, bool ignore_case);

// A parameter as get and list write it in JSON: "file", "line", "section",
// "name" and "value"; a null file and line for one from no file (get's
// --default).
nlohmann::json ParameterJson(const Origin *origin, std::string_view section,
                             std::string_view name, std::string_view value);

// A JSON array as get and list write it, to standard output an element at
// a time, so that a listing holds one element, not the whole array: two
// spaces of indent, bytes that are not UTF-8 as U+FFFD, and a newline.
class JsonArrayWriter {
  public:
    void Add(const nlohmann::json &element);
    void Finish(); // "]" and the newline ("[]" for none)

  private:
    bool empty_ = true;
};

} // namespace params_cli

#endif // PARAMS_CLI_QUERY_H
