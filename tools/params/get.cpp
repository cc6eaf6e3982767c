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
#include <unordered_map>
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

// The occurrences found, in order, kept small: --all of a name set a
// million times keeps each one's line, column and value as a few bytes
// after another, and its section, name and file (mostly the same ones)
// once.
class FoundList {
  public:
    void Push(const Found &f) {
        Number(OriginOf(f));
        Number(f.line);
        Number(f.column);
        Number(f.value.size());
        bytes_.append(f.value);
        ++count_;
    }

    bool empty() const { return count_ == 0; }

    // Calls `each(Found &)` on every occurrence in order (the value as
    // text, typed null), until it returns false; false then.
    template <class Each> bool ForEach(Each &&each) const {
        Found f;
        std::size_t at = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            const Origin &o = origins_[Read(&at)];
            f.section = o.section;
            f.name = o.name;
            f.file = o.file;
            f.schema_default = o.schema_default;
            f.line = Read(&at);
            f.column = Read(&at);
            const std::size_t length = Read(&at);
            f.value.assign(bytes_, at, length);
            at += length;
            f.typed = nullptr;
            if (!each(f))
                return false;
        }
        return true;
    }

  private:
    struct Origin {
        std::string section, name, file;
        bool schema_default;
    };

    std::size_t OriginOf(const Found &f) {
        std::string key = f.section + '\0' + f.name + '\0' + f.file + '\0' +
                          (f.schema_default ? '1' : '0');
        const auto [it, added] =
            index_.emplace(std::move(key), origins_.size());
        if (added)
            origins_.push_back(
                Origin{f.section, f.name, f.file, f.schema_default});
        return it->second;
    }

    // Seven bits a byte, the last byte's top bit clear.
    void Number(std::size_t n) {
        for (; n >= 0x80; n >>= 7)
            bytes_ += static_cast<char>((n & 0x7F) | 0x80);
        bytes_ += static_cast<char>(n);
    }
    std::size_t Read(std::size_t *at) const {
        std::size_t n = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes_[(*at)++]);
            n |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return n;
        }
    }

    std::string bytes_;
    std::size_t count_ = 0;
    std::vector<Origin> origins_;
    std::unordered_map<std::string, std::size_t> index_;
};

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
        Found f{std::string(r.section_of(p)),
                p.name,
                p.value,
                r.file_of(p.where).name,
                p.where.line,
                p.where.value_column,
                false,
                nullptr};
        if (request_.all)
            all_.Push(f);
        else
            last_ = std::move(f);
    }

    // The occurrences, moved out: the matcher is done with them.
    FoundList take() {
        if (last_)
            all_.Push(*last_);
        last_.reset();
        return std::move(all_);
    }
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
    FoundList all_;             // --all
    std::optional<Found> last_; // else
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
void WriteValue(const GetRequest &request, const Found &f) {
    const char end = request.nul ? '\0' : '\n';
    const char after_origin = request.nul ? '\0' : '\t';
    std::string out;
    std::string origin;
    if (request.show_origin && !f.file.empty())
        origin = (f.schema_default ? f.file
                                   : f.file + ":" + std::to_string(f.line)) +
                 after_origin;
    if (f.typed.is_array()) {
        for (const auto &item : f.typed)
            out += origin + item.get<std::string>() + end;
        Write(out);
        return;
    }
    out += origin;
    out += f.typed.is_null() ? f.value : TypedText(f.typed);
    out += end;
    Write(out);
}

// A value as one object of list's JSON array.
nlohmann::json JsonOf(const Found &f) {
    const Origin origin{f.file, f.line};
    nlohmann::json one =
        ParameterJson(f.file.empty() || f.schema_default ? nullptr : &origin,
                      f.section, f.name, f.value);
    if (!f.typed.is_null())
        one["value"] = f.typed;
    if (f.schema_default)
        one["default"] = true;
    return one;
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
    FoundList found = matcher.take();
    if (found.empty() && schema)
        if (auto value = schema->Default(NormaliseName(request.section),
                                         NormaliseName(request.name)))
            found.Push(matcher.SchemaDefault(std::move(*value)));
    if (found.empty() && request.fallback)
        found.Push(matcher.Fallback());
    // Every value is converted before any is written: one that cannot be
    // is the answer, alone.
    const std::optional<ValueType> type = TypeWanted(request, schema);
    if (type && !found.ForEach([&](Found &f) { return Convert(*type, &f); }))
        return kExitUnreadable;
    const auto typed = [&](Found &f) { return !type || Convert(*type, &f); };
    if (request.json) {
        JsonArrayWriter all;
        found.ForEach([&](Found &f) {
            typed(f);
            all.Add(JsonOf(f));
            return true;
        });
        all.Finish();
    } else {
        found.ForEach([&](Found &f) {
            typed(f);
            WriteValue(request, f);
            return true;
        });
    }
    return found.empty() ? kExitNotFound : kExitFound;
}

} // namespace params_cli
