// SPDX-License-Identifier: MIT
// The schema part of a module built without the schema layer: schema= and
// params.validate() raise params.Error saying so.
#include "schema.h"

#include "errors.h"

namespace params_python {

struct schema_handle {};

namespace {

[[noreturn]] void no_schema() {
    raise_error("this params module was built without JSON Schema support "
                "(params_schema, PARAMS_BUILD_SCHEMA)");
}

} // namespace

void add_schema(py::module_ &m) {
    m.attr("has_schema") = false;
    m.def(
        "validate", [](const py::args &, const py::kwargs &) { no_schema(); },
        "Raises params.Error: this module has no schema layer.");
}

schema_ref schema_of(const py::object &) { no_schema(); }

py::object schema_get(const schema_handle &, const params::document &,
                      std::string_view, std::string_view, const py::handle &,
                      typed_fn) {
    no_schema();
}

} // namespace params_python
