// SPDX-License-Identifier: MIT
// params::schema: a JSON Schema (draft 7, and the `deprecated` annotation)
// that says which sections and names a configuration may have, of which
// types and values; the validation of a parse against it, as lint findings.
//
//   const params::schema s = params::schema::load("server.schema.json");
//   const params::recording r = params::record(params::file("server.conf"));
//   for (const params::schema_finding &f : s.validate(r).findings)
//       std::cout << f.finding.where.line << ':' << f.finding.where.column
//                 << ' ' << f.finding.text << " [" << f.finding.rule << "]\n";
//
// How a file reads as a JSON instance (sections, names, the conversion of
// values by the schema's types) and the extension keywords are in
// docs/schema.md. This layer is its own library, params_schema, built on
// nlohmann-json and valijson; the core library does not need them.
//
// Errors: a schema that cannot be used throws params::schema_error, which
// names the schema file and where in it; memory running out throws
// std::bad_alloc.
#ifndef PARAMS_SCHEMA_HPP
#define PARAMS_SCHEMA_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "<params/schema.hpp> needs C++17 (e.g. -std=c++17)"
#endif

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "params/document.hpp"
#include "params/lint.hpp"
#include "params/record.hpp"

namespace params {

// what() reads "FILE:LINE:COLUMN: PROBLEM" for a fault in the JSON text, or
// "FILE: POINTER: PROBLEM" for one at a keyword (a JSON pointer, "" for the
// whole schema).
class schema_error : public std::runtime_error {
  public:
    schema_error(std::string file, std::string place,
                 const std::string &problem)
        : std::runtime_error(file + (at_text(place) ? ":" : ": ") +
                             (place.empty() ? "" : place + ": ") + problem),
          file_(std::move(file)), place_(std::move(place)) {}
    const std::string &file() const noexcept { return file_; }
    // "LINE:COLUMN" or a JSON pointer ("/properties/global"), or "".
    const std::string &place() const noexcept { return place_; }

  private:
    static bool at_text(const std::string &place) noexcept {
        return !place.empty() && place[0] >= '0' && place[0] <= '9';
    }
    std::string file_;
    std::string place_;
};

// One finding of a validation, in the lint's shape (its rule one of the
// schema-* rules of docs/schema.md), and the names the schema offers in
// place of an unknown one, best first (at most two, only close ones).
struct schema_finding {
    lint_finding finding;
    std::vector<std::string> suggestions;
};

struct schema_report {
    std::vector<schema_finding> findings; // in file order
    // The JSON Schema verdict on the instance (each name's last value):
    // false when any finding but schema-deprecated and schema-duplicate
    // comes from it.
    bool valid = true;
};

// The type the schema gives a parameter: the first of its `type` list that
// the conversion knows, string when it names none.
enum class schema_type { string, integer, number, boolean, array };

// A value read as the schema's type says: a string, an integer, a number,
// a boolean or a list (in the order of schema_type).
using schema_value = std::variant<std::string, long long, double, bool,
                                  std::vector<std::string>>;

struct schema_load_options {
    std::size_t max_size = std::size_t{16} << 20; // the schema and its $refs
};

class schema {
  public:
    // A schema file; its $refs may name files in its own folder.
    static schema load(const std::string &path,
                       const schema_load_options &options = {});
    // A schema's text, reported as `name`; $refs to files are resolved in
    // `folder` (none allowed when it is empty).
    static schema load_text(std::string_view text,
                            const std::string &name = "<schema>",
                            const std::string &folder = "",
                            const schema_load_options &options = {});

    // The recording's items against the schema (its messages are the
    // lint's to report, not the schema's).
    schema_report validate(const recording &r) const;
    schema_report validate(const source &in) const;

    // The JSON instance the recording reads as, the text of one JSON value.
    std::string instance_json(const recording &r) const;
    // The schema with its $refs in place, as JSON text.
    std::string resolved_json() const;

    // What the schema says of a parameter, or nothing when it says nothing
    // (or knows no such section or name). A default reads as a value in
    // the file would: a boolean true/false, a list its items joined by
    // ", ".
    std::optional<schema_type> type_of(std::string_view section,
                                       std::string_view name) const;
    std::optional<std::string> default_of(std::string_view section,
                                          std::string_view name) const;
    std::optional<std::string> description_of(std::string_view section,
                                              std::string_view name) const;
    // The subschema a section's name falls under, its $refs in place, as
    // JSON text (what a hover shows whole); nothing when the schema allows
    // no such section or name.
    std::optional<std::string> parameter_json(std::string_view section,
                                              std::string_view name) const;

    // The name's last value in the document's section, read by the rules of
    // convert.hpp as the schema's type for it (each type of a `type` list in
    // turn, the first that reads it; a string where it names none), or the
    // schema's `default` read the same way when the document lacks the
    // name, or nothing when neither has it. A value that none of the types
    // reads throws conversion_error (its file, line and name); a default
    // that none reads throws schema_error. The document's options say how
    // its names are matched, the schema's how its own are.
    std::optional<schema_value> get(const document &d, std::string_view section,
                                    std::string_view name) const;

    // The name the schema was loaded as (its path, or load_text's name).
    const std::string &file() const noexcept;

    // A starting schema for files like these (JSON text): their sections
    // and names, no others, each name's narrowest type that every value
    // fits, an enum where a name takes few values often. The files
    // validate against it clean.
    static std::string infer(const std::vector<document> &documents);

    struct impl;

  private:
    friend class schema_validation;
    explicit schema(std::shared_ptr<const impl> p) : impl_(std::move(p)) {}
    std::shared_ptr<const impl> impl_;
};

// The validation of a parse as it runs, for a reader that does not keep
// the parse: each event of params::record_each, or of the lint's parse
// (params::lint with a visitor), goes to operator(), and finish() then
// gives what validate() of the whole recording would. Of each item it
// keeps only its place and a parameter's value.
//
//   params::schema_validation check(s);
//   params::record_each(params::file("server.conf"), std::ref(check));
//   const params::schema_report report = check.finish();
class schema_validation {
  public:
    explicit schema_validation(const schema &s);
    schema_validation(schema_validation &&) noexcept;
    schema_validation &operator=(schema_validation &&) noexcept;
    ~schema_validation();

    void operator()(const recording &r, const record_event &e);
    // The same for the C events of a parse: handlers (their `user` this
    // validation's) for the params_options of params_parse(), or for the
    // events of params_lint_observed() (params::lint(input, rules,
    // events)). What a handler cannot do (memory running out) is thrown
    // by finish().
    params_options handlers();
    // Once; an event or a finish() after it throws std::logic_error.
    schema_report finish();

  private:
    struct state;
    std::unique_ptr<state> state_;
};

} // namespace params

#endif // PARAMS_SCHEMA_HPP
