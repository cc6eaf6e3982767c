// SPDX-License-Identifier: MIT
// The Python module "params": parse() and load() over params::parse and
// params::document, the edits of params::edit, the lint, and (schema.cpp)
// JSON Schema. docs/python.md has the whole interface.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "findings.h"
#include "params/document.hpp"
#include "params/edit.hpp"
#include "params/lint.hpp"
#include "schema.h"
#include "strings.h"

namespace params_python {

namespace {

using params::document;

// The input of parse() and load(): a path, or text= (exactly one).
struct input {
    std::optional<std::filesystem::path> path;
    py::object text;
    py::object name;

    void check() const {
        if (path.has_value() == !text.is_none())
            throw py::type_error("give a path or text=, not both or neither");
    }
};

// max_file_size=None is the default of <params/defaults.h>, as the C++
// options have it.
std::size_t file_size_of(const py::object &max_file_size) {
    return max_file_size.is_none() ? std::size_t{PARAMS_DEFAULT_MAX_FILE_SIZE}
                                   : max_file_size.cast<std::size_t>();
}

params::load_options options_of(const input &in, bool follow_includes,
                                const py::object &include_name,
                                const py::object &max_file_size) {
    params::load_options o;
    o.follow_includes = follow_includes;
    o.max_file_size = file_size_of(max_file_size);
    if (!include_name.is_none())
        o.include_name = bytes_of(include_name);
    if (!in.name.is_none())
        o.name = bytes_of(in.name);
    return o;
}

document load_document(const input &in, const params::load_options &o) {
    in.check();
    if (in.path)
        return document::load(in.path->string(), o);
    const std::string text = bytes_of(in.text);
    return document::load_text(text, o);
}

// parse(): every section and parameter in the order the parser delivers
// them. A document keeps exactly that order (its blocks, each followed by
// its parameters), so the events are read off it.
py::list events_of(const document &d) {
    py::list events;
    for (const params::section_block &b : d.blocks()) {
        if (b.line != 0) {
            params::section_block header{b.name, b.file, b.line, {}};
            events.append(py::cast(std::move(header)));
        }
        for (const params::setting &s : b.settings)
            events.append(py::cast(s));
    }
    return events;
}

// get()'s type=: str, int, float, bool or list.
py::object typed(const params::setting &s, const py::handle &type) {
    PyObject *t = type.ptr();
    if (t == reinterpret_cast<PyObject *>(&PyUnicode_Type))
        return as_str(s.value);
    if (t == reinterpret_cast<PyObject *>(&PyBool_Type))
        return py::bool_(params::convert<bool>(s));
    if (t == reinterpret_cast<PyObject *>(&PyLong_Type))
        return py::int_(params::convert<long long>(s));
    if (t == reinterpret_cast<PyObject *>(&PyFloat_Type))
        return py::float_(params::convert<double>(s));
    if (t == reinterpret_cast<PyObject *>(&PyList_Type)) {
        py::list items;
        for (const std::string &item :
             params::convert<std::vector<std::string>>(s))
            items.append(as_str(item));
        return std::move(items);
    }
    throw py::type_error("type= must be str, int, float, bool or list");
}

// default= wins over the schema's default, type= over its type.
py::object get(const loaded_document &d, const py::object &section,
               const py::object &name, const py::object &type,
               const py::object &fallback) {
    std::string section_bytes, name_bytes;
    const std::string_view section_view = bytes_view(section, section_bytes);
    const std::string_view name_view = bytes_view(name, name_bytes);
    const params::setting *s = d.find(section_view, name_view);
    if (s == nullptr && !fallback.is_none())
        return fallback;
    if (d.schema != nullptr)
        return schema_get(*d.schema, d, section_view, name_view, type, &typed);
    if (s == nullptr)
        return fallback;
    const py::handle str_type(reinterpret_cast<PyObject *>(&PyUnicode_Type));
    return typed(*s, type.is_none() ? str_type : py::handle(type));
}

py::list strings(const std::vector<std::string> &names) {
    py::list out;
    for (const std::string &n : names)
        out.append(as_str(n));
    return out;
}

// Each name once, as first spelt, with its last value: one lookup of the
// section, none per name.
py::list items(const loaded_document &d, const py::object &section) {
    std::string bytes;
    py::list out;
    for (const params::named_setting &item :
         d.items(bytes_view(section, bytes)))
        out.append(py::make_tuple(as_str(item.name), as_str(item.last->value)));
    return out;
}

// The edits hand back the whole new text; a request that is already met
// hands back the text as it was.
// The keywords that every edit takes.
struct edit_keywords {
    py::object path;
    bool follow_includes;
    py::object max_file_size;
    bool ignore_case; // match section and name ignoring ASCII case
};

py::object edit(const py::object &text, params::edit_request request,
                const edit_keywords &k) {
    request.ignore_case = k.ignore_case;
    params::edit_options o;
    if (!k.path.is_none())
        o.path = bytes_of(py::module_::import("os").attr("fsencode")(k.path));
    o.follow_includes = k.follow_includes;
    o.max_file_size = file_size_of(k.max_file_size);
    const std::string before = bytes_of(text);
    const params::edit_result r = params::edit(before, request, o);
    if (r.status == params::edit_status::refused)
        raise_edit_error(r);
    const std::string &after =
        r.status == params::edit_status::done ? r.text : before;
    if (PyBytes_Check(text.ptr()))
        return py::bytes(after);
    return as_str(after);
}

template <class T, class Member>
void add_text(py::class_<T> &c, const char *name, Member member) {
    c.def_property_readonly(name,
                            [member](const T &v) { return as_str(v.*member); });
}

std::string where(const std::string &file, std::size_t line) {
    return file + ':' + std::to_string(line);
}

void add_classes(py::module_ &m) {
    py::class_<params::section_block> section(m, "Section");
    add_text(section, "name", &params::section_block::name);
    add_text(section, "file", &params::section_block::file);
    section.def_readonly("line", &params::section_block::line)
        .def_readonly("parameters", &params::section_block::settings)
        .def("__repr__", [](const params::section_block &b) {
            return "<Section [" + b.name + "] " + where(b.file, b.line) + '>';
        });

    py::class_<params::setting> parameter(m, "Parameter");
    add_text(parameter, "name", &params::setting::name);
    add_text(parameter, "value", &params::setting::value);
    add_text(parameter, "file", &params::setting::file);
    parameter.def_readonly("line", &params::setting::line)
        .def("__repr__", [](const params::setting &s) {
            return "<Parameter " + s.name + " = " + s.value + ' ' +
                   where(s.file, s.line) + '>';
        });

    py::class_<params::document_message> message(m, "Message");
    add_text(message, "text", &params::document_message::text);
    add_text(message, "file", &params::document_message::file);
    message
        .def_property_readonly("code",
                               [](const params::document_message &g) {
                                   return params_message_name(g.code);
                               })
        .def_readonly("level", &params::document_message::level)
        .def_readonly("line", &params::document_message::line)
        .def("__repr__", [](const params::document_message &g) {
            return "<Message " + std::to_string(g.level) + ' ' +
                   where(g.file, g.line) + ": " + g.text + '>';
        });

    py::class_<loaded_document>(m, "Document")
        .def("sections",
             [](const loaded_document &d) { return strings(d.sections()); })
        .def(
            "names",
            [](const loaded_document &d, const py::object &section) {
                return strings(d.names(bytes_of(section)));
            },
            py::arg("section"))
        .def("get", &get, py::arg("section"), py::arg("name"),
             py::arg("type") = py::none(), py::arg("default") = py::none())
        .def(
            "all",
            [](const loaded_document &d, const py::object &s,
               const py::object &n) { return d.all(bytes_of(s), bytes_of(n)); },
            py::arg("section"), py::arg("name"))
        .def("items", &items, py::arg("section"))
        // References into the document, as the members give them.
        .def_property_readonly(
            "blocks",
            [](const loaded_document &d)
                -> const std::vector<params::section_block> & {
                return d.blocks();
            })
        .def_property_readonly(
            "messages",
            [](const loaded_document &d)
                -> const std::vector<params::document_message> & {
                return d.messages();
            });
}

void add_functions(py::module_ &m) {
    m.def(
        "load",
        [](std::optional<std::filesystem::path> path, const py::object &text,
           const py::object &name, bool follow_includes, bool ignore_case,
           int message_level, const py::object &include_name,
           const py::object &max_file_size, const py::object &schema) {
            const input in{std::move(path), text, name};
            params::load_options o =
                options_of(in, follow_includes, include_name, max_file_size);
            o.match = ignore_case ? params::name_match::ignore_case
                                  : params::name_match::exact;
            o.message_level = message_level;
            schema_ref s = schema.is_none() ? nullptr : schema_of(schema);
            loaded_document d(load_document(in, o));
            d.schema = std::move(s);
            return d;
        },
        py::arg("path") = py::none(), py::kw_only(),
        py::arg("text") = py::none(), py::arg("name") = py::none(),
        py::arg("follow_includes") = true, py::arg("ignore_case") = false,
        py::arg("message_level") = 1, py::arg("include_name") = py::none(),
        py::arg("max_file_size") = py::none(), py::arg("schema") = py::none());
    m.def(
        "parse",
        [](std::optional<std::filesystem::path> path, const py::object &text,
           const py::object &name, bool follow_includes,
           const py::object &include_name, const py::object &max_file_size) {
            const input in{std::move(path), text, name};
            return events_of(
                load_document(in, options_of(in, follow_includes, include_name,
                                             max_file_size)));
        },
        py::arg("path") = py::none(), py::kw_only(),
        py::arg("text") = py::none(), py::arg("name") = py::none(),
        py::arg("follow_includes") = true, py::arg("include_name") = py::none(),
        py::arg("max_file_size") = py::none());
}

// The keywords after the request's own arguments, the same for each edit.
py::arg_v path_arg() { return py::arg("path") = py::none(); }
py::arg_v follow_arg() { return py::arg("follow_includes") = true; }
py::arg_v size_arg() { return py::arg("max_file_size") = py::none(); }
py::arg_v case_arg() { return py::arg("ignore_case") = false; }

void add_edits(py::module_ &m) {
    using params::edit_request;
    m.def(
        "set",
        [](const py::object &text, const py::object &s, const py::object &n,
           const py::object &v, const py::object &path, bool includes,
           const py::object &size, bool ignore_case) {
            return edit(
                text, edit_request::set(bytes_of(s), bytes_of(n), bytes_of(v)),
                edit_keywords{path, includes, size, ignore_case});
        },
        py::arg("text"), py::arg("section"), py::arg("name"), py::arg("value"),
        py::kw_only(), path_arg(), follow_arg(), size_arg(), case_arg());
    m.def(
        "add",
        [](const py::object &text, const py::object &s, const py::object &n,
           const py::object &v, const py::object &path, bool includes,
           const py::object &size, bool ignore_case) {
            return edit(
                text, edit_request::add(bytes_of(s), bytes_of(n), bytes_of(v)),
                edit_keywords{path, includes, size, ignore_case});
        },
        py::arg("text"), py::arg("section"), py::arg("name"), py::arg("value"),
        py::kw_only(), path_arg(), follow_arg(), size_arg(), case_arg());
    m.def(
        "unset",
        [](const py::object &text, const py::object &s, const py::object &n,
           bool every, const py::object &path, bool includes,
           const py::object &size, bool ignore_case) {
            const std::string section = bytes_of(s), name = bytes_of(n);
            return edit(text,
                        every ? edit_request::unset_all(section, name)
                              : edit_request::unset(section, name),
                        edit_keywords{path, includes, size, ignore_case});
        },
        py::arg("text"), py::arg("section"), py::arg("name"), py::kw_only(),
        py::arg("all") = false, path_arg(), follow_arg(), size_arg(),
        case_arg());
    m.def(
        "remove_section",
        [](const py::object &text, const py::object &s, const py::object &path,
           bool includes, const py::object &size, bool ignore_case) {
            return edit(text, edit_request::remove_section(bytes_of(s)),
                        edit_keywords{path, includes, size, ignore_case});
        },
        py::arg("text"), py::arg("section"), py::kw_only(), path_arg(),
        follow_arg(), size_arg(), case_arg());
}

// lint(): the findings of params::lint for a path or text=, the rule
// lists as given.
py::list lint(const input &in, const std::vector<std::string> &enable,
              const std::vector<std::string> &disable, bool follow_includes) {
    in.check();
    const std::string path =
        in.path ? bytes_of(py::module_::import("os").attr("fsencode")(*in.path))
                : "";
    const std::string text = in.text.is_none() ? "" : bytes_of(in.text);
    const std::string name = in.name.is_none() ? "" : bytes_of(in.name);
    params_options o{};
    if (in.path) {
        o.path = path.c_str();
    } else {
        o.text = text.data();
        o.length = text.size();
    }
    o.name = in.name.is_none() ? nullptr : name.c_str();
    o.ignore_includes = follow_includes ? 0 : 1;
    params::lint_report report;
    try {
        py::gil_scoped_release unlocked;
        report = params::lint(o, {enable, disable});
    } catch (const params::lint_unknown_rule &e) {
        throw py::value_error("unknown lint rule: " + e.rule());
    }
    py::list findings;
    for (params::lint_finding &f : report.findings)
        findings.append(std::move(f));
    return findings;
}

void add_lint(py::module_ &m) {
    py::class_<params::lint_related> related(m, "LintRelated");
    add_text(related, "text", &params::lint_related::text);
    related
        .def_property_readonly(
            "file",
            [](const params::lint_related &r) { return as_str(r.where.file); })
        .def_property_readonly(
            "line", [](const params::lint_related &r) { return r.where.line; })
        .def_property_readonly("column", [](const params::lint_related &r) {
            return r.where.column;
        });

    using params::lint_finding;
    py::class_<lint_finding> finding(m, "LintFinding");
    add_finding_fields(
        finding,
        [](const lint_finding &f) -> const lint_finding & { return f; });
    finding.def("__repr__", [](const lint_finding &f) {
        return finding_repr("LintFinding", f);
    });

    m.def(
        "lint",
        [](std::optional<std::filesystem::path> path, const py::object &text,
           const py::object &name, const std::vector<std::string> &enable,
           const std::vector<std::string> &disable, bool follow_includes) {
            return lint(input{std::move(path), text, name}, enable, disable,
                        follow_includes);
        },
        py::arg("path") = py::none(), py::kw_only(),
        py::arg("text") = py::none(), py::arg("name") = py::none(),
        py::arg("enable") = std::vector<std::string>(),
        py::arg("disable") = std::vector<std::string>(),
        py::arg("follow_includes") = true);
    m.def("lint_rules", [] {
        std::size_t count = 0;
        const params_lint_rule *rules = params_lint_rules(&count);
        py::list out;
        for (std::size_t i = 0; i < count; ++i)
            out.append(py::make_tuple(
                rules[i].name, params_lint_level_name(rules[i].level),
                rules[i].on_by_default != 0, rules[i].summary));
        return out;
    });
}

} // namespace

} // namespace params_python

PYBIND11_MODULE(params, m) {
    m.doc() = "Sectioned configuration files: parse, load, typed values, "
              "lossless edits.";
    params_python::add_exceptions(m);
    params_python::add_classes(m);
    params_python::add_functions(m);
    params_python::add_edits(m);
    params_python::add_lint(m);
    params_python::add_schema(m);
}
