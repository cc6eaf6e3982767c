// SPDX-License-Identifier: MIT
// params get FILE SECTION NAME: one value, or every occurrence of it.
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "params/convert.hpp"
#include "read_files.h"
#include "schema_use.h"

namespace params_cli {

namespace {

// An occurrence of the name asked for, kept while the parse goes on: as
// the file spells it (-i finds other spellings).
struct Found {
    std::string section;
    std::string name;
    std::string value;
    std::string file;
    std::size_t line = 0;
    std::size_t column = 0; // the value's
    bool schema_default = false;
    nlohmann::json typed; // the value as --type reads it (null: as text)
};

constexpr const char *kSchemaOrigin = "schema:default";

// The occurrences of the request's name, compared while the parse runs:
// the last one (the one that counts, as for configparser and git), or with
// --all every one in file order. Nothing else of the file is held.
class Matcher {
  public:
    explicit Matcher(const GetRequest &request)
        : request_(request), section_(NormaliseName(request.section)),
          name_(NormaliseName(request.name)) {}

    void operator()(const params::recording &r, const params::record_event &e) {
        const params::recorded_item *item = ItemOrShowError(r, e, &cut_short_);
        if (item == nullptr)
            return;
        const params::recorded_item &p = *item;
        if (p.kind != params::item_kind::parameter ||
            !SameName(p.name, name_, request_.ignore_case) ||
            !SameName(r.section_of(p), section_, request_.ignore_case))
            return;
        if (!request_.all)
            found_.clear();
        found_.push_back(Found{std::string(r.section_of(p)), p.name, p.value,
                               r.file_of(p.where).name, p.where.line,
                               p.where.value_column, false, nullptr});
    }

    // The occurrences, moved out: the matcher is done with them.
    std::vector<Found> take() { return std::move(found_); }
    bool cut_short() const { return cut_short_; }
    // --default's value, as an occurrence from no file.
    Found Fallback() const {
        return Found{section_, name_,  *request_.fallback, "", 0, 0,
                     false,    nullptr};
    }
    // The schema's default, as an occurrence from the schema.
    Found SchemaDefault(std::string value) const {
        return Found{section_, name_, std::move(value), kSchemaOrigin, 0,
                     0,        true,  nullptr};
    }

  private:
    const GetRequest &request_;
    std::string section_;
    std::string name_;
    std::vector<Found> found_;
    bool cut_short_ = false;
};

void Write(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// A converted value as get prints it: an integer in decimal, a boolean
// true or false, a number in its shortest form.
std::string TypedText(const nlohmann::json &v) {
    if (v.is_boolean())
        return v.get<bool>() ? "true" : "false";
    if (v.is_number_float()) {
        char buffer[64];
        const auto r =
            std::to_chars(buffer, buffer + sizeof buffer, v.get<double>());
        return std::string(buffer, r.ptr);
    }
    return v.dump();
}

// The type --type names, or the schema's for the name, if any.
std::optional<ValueType> TypeWanted(const GetRequest &request,
                                    const std::optional<Schema> &schema) {
    if (request.type == "int")
        return ValueType::integer;
    if (request.type == "bool")
        return ValueType::boolean;
    if (request.type == "number")
        return ValueType::number;
    if (request.type == "list")
        return ValueType::list;
    if (schema)
        return schema->Type(NormaliseName(request.section),
                            NormaliseName(request.name));
    return std::nullopt;
}

template <class T> nlohmann::json Converted(const Found &f) {
    return nlohmann::json(
        params::convert_text<T>(f.value, f.name, f.file, f.line));
}

// Reads f's value as `type` into f.typed; false, after saying where and
// why in the diagnostic form, when it is not one.
bool Convert(ValueType type, Found *f) {
    try {
        switch (type) {
        case ValueType::integer:
            f->typed = Converted<long long>(*f);
            break;
        case ValueType::number:
            f->typed = Converted<double>(*f);
            break;
        case ValueType::boolean:
            f->typed = Converted<bool>(*f);
            break;
        case ValueType::list:
            f->typed = Converted<std::vector<std::string>>(*f);
            break;
        case ValueType::string:
            break;
        }
        return true;
    } catch (const params::conversion_error &e) {
        // what() is "FILE:LINE: PROBLEM": said here with the column too.
        const std::string where =
            f->schema_default ? f->file
                              : f->file + ":" + std::to_string(f->line) + ":" +
                                    std::to_string(f->column);
        const std::string what = e.what();
        const std::size_t problem = what.find(": \"");
        std::fflush(stdout);
        std::cerr << where << ": error: "
                  << (problem == std::string::npos ? what
                                                   : what.substr(problem + 2))
                  << '\n';
        return false;
    }
}

// The values as text: each on a line (with -z, ended by a NUL), after
// FILE:LINE and a tab (a NUL) with --show-origin; bytes as they are.
// Each written as it comes, so that no copy of them all is made.
void WriteValues(const GetRequest &request, const std::vector<Found> &found) {
    const char end = request.nul ? '\0' : '\n';
    const char after_origin = request.nul ? '\0' : '\t';
    for (const Found &f : found) {
        std::string out;
        std::string origin;
        if (request.show_origin && !f.file.empty())
            origin =
                (f.schema_default ? f.file
                                  : f.file + ":" + std::to_string(f.line)) +
                after_origin;
        if (f.typed.is_array()) {
            for (const auto &item : f.typed)
                out += origin + item.get<std::string>() + end;
            Write(out);
            continue;
        }
        out += origin;
        out += f.typed.is_null() ? f.value : TypedText(f.typed);
        out += end;
        Write(out);
    }
}

// The values as one JSON array of list's objects.
void WriteJson(const std::vector<Found> &found) {
    JsonArrayWriter all;
    for (const Found &f : found) {
        const Origin origin{f.file, f.line};
        nlohmann::json one = ParameterJson(
            f.file.empty() || f.schema_default ? nullptr : &origin, f.section,
            f.name, f.value);
        if (!f.typed.is_null())
            one["value"] = f.typed;
        if (f.schema_default)
            one["default"] = true;
        all.Add(one);
    }
    all.Finish();
}

} // namespace

int RunGet(const GetRequest &request) {
    bool failed = false;
    const std::optional<Schema> schema =
        SchemaFor(request.file, request.schema, &failed);
    if (failed)
        return kExitUsage;
    Matcher matcher(request);
    const params::outcome result =
        params::record_each(QuerySource(request.file), std::ref(matcher),
                            QueryOptions(request.read));
    // A parse that stopped early may have missed the answer, or a later
    // occurrence that would change it.
    if (!result || matcher.cut_short())
        return kExitUnreadable;
    std::vector<Found> found = matcher.take();
    if (found.empty() && schema)
        if (auto value = schema->Default(NormaliseName(request.section),
                                         NormaliseName(request.name)))
            found.push_back(matcher.SchemaDefault(std::move(*value)));
    if (found.empty() && request.fallback)
        found.push_back(matcher.Fallback());
    if (const auto type = TypeWanted(request, schema))
        for (Found &f : found)
            if (!Convert(*type, &f))
                return kExitUnreadable;
    if (request.json)
        WriteJson(found);
    else
        WriteValues(request, found);
    return found.empty() ? kExitNotFound : kExitFound;
}

} // namespace params_cli
