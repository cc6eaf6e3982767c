// SPDX-License-Identifier: MIT
// params.Schema, params.validate() and the schema-typed get(), over
// params::schema.
#include "schema.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "findings.h"
#include "params/schema.hpp"
#include "reading.h"

namespace params_python {

// The header only declares this type, so other files hold it through schema_ref and work on it
// with schema_of() and schema_get(). Ownership is shared: a Python Schema and the documents loaded
// with it keep the same handle alive.
struct schema_handle {
    params::schema schema;
};

namespace {

// Serves both as the Python constructor of Schema and as the way schema_of() loads a path.
std::shared_ptr<schema_handle>
load_schema(const std::optional<std::filesystem::path> &path,
            const py::object &text, const py::object &name) {
    // Both sides are true when both sources are given and false when neither is, so equality
    // catches the two misuses at once.
    if (path.has_value() == !text.is_none())
        throw py::type_error("give a path or text=, not both or neither");
    // name= plays no part for a path; the text branch below uses it, with "<schema>" where it is
    // absent.
    if (path)
        return std::make_shared<schema_handle>(
            schema_handle{params::schema::load(path_bytes(*path))});
    const std::string bytes = bytes_of(text);
    return std::make_shared<schema_handle>(
        schema_handle{params::schema::load_text(
            bytes, name.is_none() ? "<schema>" : bytes_of(name))});
}

// Turns whichever alternative the schema's value holds into the matching Python object. The tests
// compare exact types, so a bool arrives as True or False and not as 1 or 0.
py::object as_python(const params::schema_value &v) {
    return std::visit(
        [](const auto &x) -> py::object {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return as_str(x);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                py::list items;
                for (const std::string &item : x)
                    items.append(as_str(item));
                // The move converts the list to the py::object return type without an extra
                // reference count.
                return std::move(items);
            } else if constexpr (std::is_same_v<T, bool>) {
                return py::bool_(x);
            } else if constexpr (std::is_same_v<T, long long>) {
                return py::int_(x);
            } else {
                // Takes whatever alternative the tests above leave over, so a type added to
                // schema_value needs a branch of its own before this one.
                return py::float_(x);
            }
        },
        v);
}

// The enumerator's number is the index, so the strings must stay in the order of
// params::schema_type: the value 1 gives "integer". A new enumerator needs a new entry, as the
// index is not checked.
const char *type_name(params::schema_type t) {
    static const char *const names[] = {"string", "integer", "number",
                                        "boolean", "array"};
    return names[static_cast<int>(t)];
}

// An empty string stays "" and does not become None, since the test asks whether a value is
// present. Both arms are wrapped in py::object because the conditional needs one common type.
py::object text_or_none(const std::optional<std::string> &text) {
    return text ? py::object(as_str(*text)) : py::object(py::none());
}

// The findings of the file at `path` or of `text`; a file that cannot be
// opened raises its OSError (a parse that stops is the lint's to report).
py::list validate(const schema_handle &s,
                  const std::optional<std::filesystem::path> &path,
                  const py::object &text, const py::object &name) {
    if (path.has_value() == !text.is_none())
        throw py::type_error("give a path or text=, not both or neither");
    // All that comes from Python is turned into std::string here, before the lock is let go below.
    const std::string display = name.is_none() ? "" : bytes_of(name);
    const std::string bytes = text.is_none() ? "" : bytes_of(text);
    const std::string file = path ? path_bytes(*path) : "";
    if (path)
        refuse_irregular(file);
    // Declared outside the block so that the findings outlive it and are converted with the lock
    // held again.
    params::schema_report report;
    {
        py::gil_scoped_release unlocked;
        const params::recording r = params::record(
            path ? params::file(file, display) : params::text(bytes, display));
        if (path && r.outcome.result == params::result::cannot_open &&
            r.outcome.line == 0)
            throw params::detail::make_parse_error(r.outcome, file, {});
        report = s.schema.validate(r);
    }
    py::list findings;
    // The entries are moved out of the report, which is not read again.
    for (params::schema_finding &f : report.findings)
        findings.append(std::move(f));
    return findings;
}

void add_finding_class(py::module_ &m) {
    using params::schema_finding;
    py::class_<schema_finding> finding(
        m, "SchemaFinding",
        "A schema finding: the fields of LintFinding and suggestions.");
    // The accessor returns the nested lint_finding by reference, so the shared code can bind the
    // same fields as on LintFinding.
    add_finding_fields(
        finding, [](const schema_finding &f) -> const params::lint_finding & {
            return f.finding;
        });
    finding
        .def_property_readonly("suggestions",
                               [](const schema_finding &f) {
                                   // Built afresh at each read, so changing the list does not
                                   // change the finding.
                                   py::list out;
                                   for (const std::string &s : f.suggestions)
                                       out.append(as_str(s));
                                   return out;
                               })
        .def("__repr__", [](const schema_finding &f) {
            return finding_repr("SchemaFinding", f.finding);
        });
}

// module.cpp has a path_arg() too; both sit in unnamed namespaces, so they do not clash when
// linked.
py::arg_v path_arg() { return py::arg("path") = py::none(); }
py::arg_v text_arg() { return py::arg("text") = py::none(); }
py::arg_v name_arg() { return py::arg("name") = py::none(); }

void add_schema_class(py::module_ &m) {
    using handle = std::shared_ptr<schema_handle>;
    using section_name = std::pair<std::string, std::string>;
    // Makes owned strings of the two arguments. The methods below capture it by copy, because they
    // are called long after this function has returned.
    auto words = [](const py::object &section, const py::object &name) {
        return section_name{bytes_of(section), bytes_of(name)};
    };
    // The shared_ptr holder must match what load_schema() returns. It also lets schema_of() share
    // ownership with the Python object.
    py::class_<schema_handle, handle>(
        m, "Schema",
        "A JSON Schema that types a file's values and checks them.")
        .def(py::init(&load_schema), "Loads the schema at `path` or `text=`.",
             path_arg(), py::kw_only(), text_arg(), name_arg())
        .def_property_readonly(
            "file",
            [](const schema_handle &s) { return as_str(s.schema.file()); },
            "The schema's file name.")
        .def(
            "type_of",
            [words](const schema_handle &s, const py::object &section,
                    const py::object &name) -> py::object {
                const auto [sec, n] = words(section, name);
                const auto t = s.schema.type_of(sec, n);
                // The conditional needs one type for both arms, hence the two py::object wrappers.
                return t ? py::object(py::str(type_name(*t)))
                         : py::object(py::none());
            },
            "The name's type (\"integer\", ...) or None.", py::arg("section"),
            py::arg("name"))
        .def(
            "default_of",
            [words](const schema_handle &s, const py::object &section,
                    const py::object &name) {
                const auto [sec, n] = words(section, name);
                return text_or_none(s.schema.default_of(sec, n));
            },
            "The name's default as text, or None.", py::arg("section"),
            py::arg("name"))
        .def(
            "description_of",
            [words](const schema_handle &s, const py::object &section,
                    const py::object &name) {
                const auto [sec, n] = words(section, name);
                return text_or_none(s.schema.description_of(sec, n));
            },
            "The name's description, or None.", py::arg("section"),
            py::arg("name"))
        .def("validate", &validate,
             "The schema's findings for the file at `path` or `text=`.",
             path_arg(), py::kw_only(), text_arg(), name_arg())
        .def("__repr__", [](const schema_handle &s) {
            return "<Schema " + s.schema.file() + '>';
        });
}

} // namespace

void add_schema(py::module_ &m) {
    // Lets Python code ask whether the schema layer is present before it calls into it.
    m.attr("has_schema") = true;
    add_finding_class(m);
    add_schema_class(m);
    m.def(
        "validate",
        [](const std::optional<std::filesystem::path> &path,
           const py::object &text, const py::object &name,
           const py::object &schema) {
            // The shared_ptr that schema_of() returns lives until the end of this statement, so a
            // schema loaded from a path just for this call outlasts the validation.
            return validate(*schema_of(schema), path, text, name);
        },
        "The findings of `schema` (a Schema or a path) for the file at "
        "`path` or `text=`, in file order.",
        path_arg(), py::kw_only(), text_arg(), name_arg(), py::arg("schema"));
}

schema_ref schema_of(const py::object &schema) {
    // A Schema is shared, not copied. Anything else must convert to a path and is loaded anew at
    // each call, so None has to be dealt with by the caller, as load() does.
    if (py::isinstance<schema_handle>(schema))
        return schema.cast<std::shared_ptr<schema_handle>>();
    return load_schema(schema.cast<std::filesystem::path>(), py::none(),
                       py::none());
}

py::object schema_get(const schema_handle &s, const params::document &d,
                      std::string_view section, std::string_view name,
                      const py::handle &type, typed_fn typed) {
    // Without type= the schema decides alone: its get() looks up the document and the default, and
    // as_python() converts the result.
    if (type.is_none()) {
        const std::optional<params::schema_value> v =
            s.schema.get(d, section, name);
        return v ? as_python(*v) : py::object(py::none());
    }
    // With an explicit type= the document's own value comes first; the schema's default is asked
    // for only when the name is not found.
    if (const params::setting *found = d.find(section, name))
        return typed(*found, type);
    const std::optional<std::string> fallback =
        s.schema.default_of(section, name);
    if (!fallback)
        return py::none();
    const std::string &file = s.schema.file();
    try {
        return typed(params::setting{std::string(name), *fallback,
                                     params::file_name(file), 0},
                     type);
    } catch (const params::conversion_error &e) {
        // A default that type= refuses is named as schema::get() names one.
        const std::string prefix = file + ":0: ";
        // Cuts the place off the front of the message, since schema_error is given the file
        // separately. For "s.json" the prefix "s.json:0: " has 10 characters, so the text from the
        // 11th on follows "the default ". This relies on conversion_error starting its message
        // with file, line and a space in just that form.
        throw params::schema_error(
            file, "",
            "section \"" + std::string(section) + "\": the default " +
                std::string(e.what()).substr(prefix.size()));
    }
}

} // namespace params_python
