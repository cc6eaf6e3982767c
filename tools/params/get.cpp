// SPDX-License-Identifier: MIT
// params get FILE SECTION NAME: one value, or every occurrence of it.
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "read_files.h"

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
        if (!request_.all)
            found_.clear();
        found_.push_back(Found{std::string(r.section_of(p)), p.name, p.value,
                               r.file_of(p.where).name, p.where.line});
    }

    const std::vector<Found> &found() const { return found_; }
    bool cut_short() const { return cut_short_; }
    // --default's value, as an occurrence from no file.
    Found Fallback() const {
        return Found{section_, name_, *request_.fallback, "", 0};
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

// The values as text: each on a line (with -z, ended by a NUL), after
// FILE:LINE and a tab (a NUL) with --show-origin; bytes as they are.
void WriteValues(const GetRequest &request, const std::vector<Found> &found) {
    const char end = request.nul ? '\0' : '\n';
    const char after_origin = request.nul ? '\0' : '\t';
    std::string out;
    for (const Found &f : found) {
        if (request.show_origin && !f.file.empty())
            out += f.file + ":" + std::to_string(f.line) + after_origin;
        out += f.value;
        out += end;
    }
    Write(out);
}

// The values as one JSON array of list's objects.
void WriteJson(const std::vector<Found> &found) {
    nlohmann::json all = nlohmann::json::array();
    for (const Found &f : found) {
        const Origin origin{f.file, f.line};
        all.push_back(ParameterJson(f.file.empty() ? nullptr : &origin,
                                    f.section, f.name, f.value));
    }
    Write(JsonText(all));
}

} // namespace

int RunGet(const GetRequest &request) {
    Matcher matcher(request);
    const params::outcome result =
        params::record_each(QuerySource(request.file), std::ref(matcher),
                            QueryOptions(request.read));
    // A parse that stopped early may have missed the answer, or a later
    // occurrence that would change it.
    if (!result || matcher.cut_short())
        return kExitUnreadable;
    std::vector<Found> found = matcher.found();
    if (found.empty() && request.fallback)
        found.push_back(matcher.Fallback());
    if (request.json)
        WriteJson(found);
    else
        WriteValues(request, found);
    return found.empty() ? kExitNotFound : kExitFound;
}

} // namespace params_cli
