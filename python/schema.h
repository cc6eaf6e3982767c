// SPDX-License-Identifier: MIT
// The module's schema part: params.Schema, params.validate() and the
// schema a Document reads its values by. Without the schema layer
// (PARAMS_BUILD_SCHEMA=OFF) the same calls raise params.Error saying so.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "params/document.hpp"
#include "strings.h"

namespace params_python {

struct schema_handle; // a loaded params::schema
using schema_ref = std::shared_ptr<const schema_handle>;

// A document, the schema load(schema=) gave it, if any, the name it was
// loaded as (for KeyError's message) and how it compares names.
struct loaded_document : params::document {
    loaded_document(params::document d, std::string name,
                    params::name_match how)
        : document(std::move(d)), file(std::move(name)), match(how) {}
    schema_ref schema;
    std::string file;
    params::name_match match;
    // The sections' names as has_section() compares them, made at its first
    // call (access.cpp).
    mutable std::unordered_set<std::string> section_keys;
    mutable bool keyed = false;
};

// get()'s conversion for an explicit type= (str, int, float, bool, list).
using typed_fn = py::object (*)(const params::setting &, const py::handle &);

// params.Schema, params.SchemaFinding, params.validate(), params.has_schema.
void add_schema(py::module_ &m);

// schema=: a params.Schema, or the path of a schema file.
schema_ref schema_of(const py::object &schema);

// get() on a document with a schema: the value as `type` says (None: as the
// schema's type), the schema's default where the document lacks it, None
// where neither has it.
py::object schema_get(const schema_handle &s, const params::document &d,
                      std::string_view section, std::string_view name,
                      const py::handle &type, typed_fn typed);

} // namespace params_python
