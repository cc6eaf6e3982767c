// SPDX-License-Identifier: MIT
// params schema infer FILE...: a starting schema for files like these.
// params explain FILE SECTION NAME: a parameter's value, where it comes
// from, and what the schema says of it (an editor's hover text).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "params/convert.hpp"
#include "read_files.h"
#include "schema_explain.h"
#include "schema_use.h"

#ifdef PARAMS_HAVE_SCHEMA
#include "params/document.hpp"
#include "params/schema.hpp"
#endif

namespace params_cli {

namespace {

// Implements two commands, one that makes a schema and one that reads it. RunInfer loads the files
// and prints one schema inferred from them together. RunExplain finds the schema, then the
// parameter's occurrences in the file, and prints the value in force, where it was set and the
// schema's lines. Both hold back standard output until their input has been read, and both end
// with this usage error in a build without the schema layer.
int NoSchemaSupport() {
    std::cerr << "params: " << kNoSchemaSupport << '\n';
    return kExitUsage;
}

// One setting of the parameter. The file name comes from the recording, so it can be an included
// file and not the one asked about.
struct Occurrence {
    std::string value;
    std::string file;
    std::size_t line = 0;
};

// Every occurrence of SECTION's NAME in file order, matched as a schema
// matches names (blanks folded, any case); false when the file did not
// parse to its end.
bool Occurrences(const ExplainRequest &request, std::vector<Occurrence> *out) {
    const params::recording r =
        params::record(QuerySource(request.file), QueryOptions(request.read));
    ShowErrors(r);
    const std::string section = NormaliseName(request.section);
    const std::string name = NormaliseName(request.name);
    for (const params::recorded_item &item : r.items)
        if (item.kind == params::item_kind::parameter &&
            SameName(item.name, name, true) &&
            SameName(r.section_of(item), section, true))
            out->push_back(Occurrence{item.value, r.file_of(item.where).name,
                                      item.where.line});
    return r.parsed();
}

} // namespace

#ifdef PARAMS_HAVE_SCHEMA

int RunInfer(const InferRequest &request) {
    std::vector<params::document> documents;
    params::load_options options;
    options.follow_includes = request.read.follow_includes;
    options.max_file_size = MaxFileSize(request.read);
    for (const std::string &file : request.files) {
        // The first file that does not parse ends the run, so a schema is never inferred from only
        // some of the files.
        try {
            documents.push_back(params::document::load(file, options));
        } catch (const params::parse_error &e) {
            std::cerr << e.what() << '\n';
            return kExitUnreadable;
        }
    }
    std::cout << params::schema::infer(documents) << '\n';
    return kExitFound;
}

#else

int RunInfer(const InferRequest &) { return NoSchemaSupport(); }

#endif

int RunExplain(const ExplainRequest &request) {
    if (!HaveSchemaSupport())
        return NoSchemaSupport();
    bool failed = false;
    const std::optional<Schema> schema =
        SchemaFor(request.file, request.schema, &failed);
    // An unusable schema also comes back empty, but SchemaFor has already printed why, so this
    // test must come before the one for no schema.
    if (failed)
        return kExitUsage;
    if (!schema) {
        std::cerr << "params: no schema for " << request.file
                  << ": give --schema, a \"#:schema PATH\" line, or a "
                     ".params.json\n";
        return kExitUsage;
    }
    std::vector<Occurrence> found;
    if (!Occurrences(request, &found))
        return kExitUnreadable;
    const std::string section = NormaliseName(request.section);
    const std::string name = NormaliseName(request.name);
    const std::string about = SchemaLines(*schema, section, name);
    // JSON null means the schema has nothing for this parameter. A name the schema knows is
    // explained even if the file never sets it.
    const bool known = !schema->ParameterSchema(section, name).is_null();
    if (found.empty() && !known) {
        std::cerr << "params: neither " << request.file << " nor its schema "
                  << "knows \"" << name << "\" in section \"" << section
                  << "\"\n";
        return kExitNotFound;
    }
    std::string out = "[" + section + "] " + name;
    if (!found.empty()) {
        const Occurrence &last = found.back();
        out += " = " + last.value + "\n  from: " + last.file + ":" +
               std::to_string(last.line) + "\n";
        // Stops one short of the end, since the last entry is already printed as the value.
        for (std::size_t i = 0; i + 1 < found.size(); ++i)
            out += "  also set: " + found[i].file + ":" +
                   std::to_string(found[i].line) + ": " + found[i].value +
                   " (overridden)\n";
    } else if (const auto d = schema->Default(section, name)) {
        out += " = " + *d + "\n  from: schema:default\n";
    } else {
        out += " (not set)\n";
    }
    // Written by length, so a NUL byte in a value does not cut the output short.
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fwrite(about.data(), 1, about.size(), stdout);
    return kExitFound;
}

} // namespace params_cli
