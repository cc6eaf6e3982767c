// SPDX-License-Identifier: MIT
// params get FILE SECTION NAME: one value, or every occurrence of it.
#include <cstdio>
#include <string>
#include <string_view>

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

} // namespace

int RunGet(const GetRequest &request) {
    const params::recording listing = ReadForQuery(request.file, request.read);
    if (!ReadWhole(listing))
        return kExitUnreadable;
    const auto found =
        Lookup(listing, request.section, request.name, request.ignore_case);
    if (found.empty()) {
        if (!request.fallback)
            return kExitNotFound;
        PrintValue(*request.fallback, nullptr);
        return kExitFound;
    }
    // The last occurrence is the one that counts, as for configparser and
    // git; --all shows them all, in file order.
    const size_t first = request.all ? 0 : found.size() - 1;
    for (size_t i = first; i < found.size(); ++i) {
        const Origin origin = OriginOf(listing, *found[i]);
        PrintValue(found[i]->value, request.show_origin ? &origin : nullptr);
    }
    return kExitFound;
}

} // namespace params_cli
