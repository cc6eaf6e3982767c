// SPDX-License-Identifier: MIT
// params get FILE SECTION NAME: one value, or every occurrence of it.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "read_files.h"

namespace params_cli {

namespace {

void PrintValue(std::string_view value, const Origin *origin) {
    std::string line;
    if (origin != nullptr)
        line = std::string(origin->file) + ":" + std::to_string(origin->line) +
               "\t";
    line += value;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// An occurrence of the name asked for, kept while the parse goes on.
struct Found {
    std::string value;
    std::string file;
    std::size_t line;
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
        const params::recorded_item *item = ItemOrShowError(r, e);
        if (item == nullptr)
            return;
        const params::recorded_item &p = *item;
        if (p.kind != params::item_kind::parameter ||
            !SameName(p.name, name_, request_.ignore_case) ||
            !SameName(r.section_of(p), section_, request_.ignore_case))
            return;
        if (!request_.all)
            found_.clear();
        found_.push_back(Found{p.value, r.file_of(p.where).name, p.where.line});
    }

    const std::vector<Found> &found() const { return found_; }

  private:
    const GetRequest &request_;
    std::string section_;
    std::string name_;
    std::vector<Found> found_;
};

} // namespace

int RunGet(const GetRequest &request) {
    Matcher matcher(request);
    const params::outcome result =
        params::record_each(QuerySource(request.file), std::ref(matcher),
                            QueryOptions(request.read));
    if (!result)
        return kExitUnreadable;
    if (matcher.found().empty()) {
        if (!request.fallback)
            return kExitNotFound;
        PrintValue(*request.fallback, nullptr);
        return kExitFound;
    }
    for (const Found &f : matcher.found()) {
        const Origin origin{f.file, f.line};
        PrintValue(f.value, request.show_origin ? &origin : nullptr);
    }
    return kExitFound;
}

} // namespace params_cli
