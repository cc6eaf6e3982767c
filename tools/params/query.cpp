// SPDX-License-Identifier: MIT
#include "query.h"

#include <exception>

#include "params/document.hpp"

namespace params_cli {

namespace {

struct Reader {
    const ReadOptions *options;
    Listing listing;
    std::string section;
    std::exception_ptr failure; // from a message handler of the caller's
};

Origin OriginOf(const params_location *where) {
    return Origin{where->file, where->line};
}

int OnSection(void *user, char *name, const params_location *where) {
    auto *r = static_cast<Reader *>(user);
    try {
        r->section = name;
        r->listing.sections.push_back({name, OriginOf(where)});
    } catch (...) {
        r->failure = std::current_exception();
        return 0;
    }
    return 1;
}

int OnParameter(void *user, char *name, char *value,
                const params_location *where) {
    auto *r = static_cast<Reader *>(user);
    try {
        r->listing.parameters.push_back(
            {r->section, name, value, OriginOf(where)});
    } catch (...) {
        r->failure = std::current_exception();
        return 0;
    }
    return 1;
}

void OnMessage(void *user, const params_message *message) {
    auto *r = static_cast<Reader *>(user);
    if (r->failure || !r->options->on_message)
        return;
    try {
        r->options->on_message(*message);
    } catch (...) {
        r->failure = std::current_exception();
    }
}

} // namespace

Listing ReadListing(const std::string &path, const ReadOptions &options) {
    Reader reader{&options, {}, {}, nullptr};
    params_options o{};
    o.user = &reader;
    o.on_section = OnSection;
    o.on_parameter = OnParameter;
    o.on_message = OnMessage;
    o.path = path.c_str();
    o.name = path == "-" ? "-" : nullptr;
    o.locations = 1;
    o.own_level = 1;
    o.level = 1; // the skipped lines too, whatever the process-wide level
    o.ignore_includes = options.follow_includes ? 0 : 1;
    o.max_file_size = options.max_file_size;
    params_status status{};
    params_parse(&o, &status);
    if (reader.failure)
        std::rethrow_exception(reader.failure);
    reader.listing.result = status.result;
    reader.listing.error = status.error;
    return std::move(reader.listing);
}

// The document layer folds and compares names as get must: one rule.
std::string NormaliseName(std::string_view name) {
    return params::detail::fold_blanks(name);
}

bool SameName(std::string_view a, std::string_view b, bool ignore_case) {
    return ignore_case ? params::detail::equals_ignoring_case(a, b) : a == b;
}

std::vector<const ParameterEntry *> Lookup(const Listing &listing,
                                           std::string_view section,
                                           std::string_view name,
                                           bool ignore_case) {
    const std::string want_section = NormaliseName(section);
    const std::string want_name = NormaliseName(name);
    std::vector<const ParameterEntry *> found;
    for (const ParameterEntry &p : listing.parameters)
        if (SameName(p.section, want_section, ignore_case) &&
            SameName(p.name, want_name, ignore_case))
            found.push_back(&p);
    return found;
}

} // namespace params_cli
