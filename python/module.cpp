// SPDX-License-Identifier: MIT
// The Python extension params._params: parse() and load() (reading.cpp)
// over params::document, the Document (access.cpp), the edits of
// params::edit, the lint, and (schema.cpp) JSON Schema. docs/python.md has
// the whole interface.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "access.h"
#include "errors.h"
#include "findings.h"
#include "params/document.hpp"
#include "params/edit.hpp"
#include "params/lint.hpp"
#include "reading.h"
#include "schema.h"
#include "strings.h"

namespace params_python {

namespace {

// The edits hand back the whole new text; a request that is already met
// hands back the text as it was.
// The keywords that every edit takes.
struct edit_keywords {
    // None leaves edit_options::path unset; any other value goes through os.fsencode, which takes
    // str, bytes and path objects alike.
    py::object path;
    bool follow_includes;
    // Two spellings of one limit, kept apart until size_limit() so that it can raise TypeError
    // when a caller gives both.
    py::object max_size, max_file_size;
    bool ignore_case; // match section and name ignoring ASCII case
};

// The shared end of set, add, unset and remove_section: they build the request, this runs it. The
// result has the kind of the input: bytes for bytes, otherwise what as_str() makes of the new
// text.
py::object edit(const py::object &text, params::edit_request request,
                const edit_keywords &k) {
    // The request is built from section, name and value alone, so the case rule is filled in here,
    // on this function's own copy.
    request.ignore_case = k.ignore_case;
    params::edit_options o;
    if (!k.path.is_none())
        o.path = bytes_of(py::module_::import("os").attr("fsencode")(k.path));
    o.follow_includes = k.follow_includes;
    o.max_file_size = size_limit(k.max_size, k.max_file_size);
    // storage has to outlive before: bytes_view() is handed it as a place for bytes the view may
    // refer to.
    std::string storage;
    const std::string_view before = bytes_view(text, storage);
    // Declared outside the block so that the result survives it. The block's end takes the
    // interpreter's lock back, which the Python calls below need.
    params::edit_result r;
    {
        py::gil_scoped_release unlocked; // the edit touches no Python object
        r = params::edit(before, request, o);
    }
    // This test has to come before the next one, which would hand back the old text for a refused
    // edit as if the request had already been met.
    if (r.status == params::edit_status::refused)
        raise_edit_error(r);
    // The caller gets the same Python object back, not a copy, so `new is text` tells that nothing
    // was changed.
    if (r.status != params::edit_status::done)
        return text;
    // A subclass of bytes passes this test too and gets plain bytes back.
    if (PyBytes_Check(text.ptr()))
        return py::bytes(r.text);
    return as_str(r.text);
}

// Binds a string member as a read-only property. It goes through as_str() because pybind11's own
// std::string conversion decodes strict UTF-8 and would raise on other bytes. The member pointer
// is captured by value, since the lambda outlives this call.
template <class T, class Member>
void add_text(py::class_<T> &c, const char *name, Member member) {
    c.def_property_readonly(name,
                            [member](const T &v) { return as_str(v.*member); });
}

// Joins a place as the reprs show it: "a.conf" and 12 give "a.conf:12".
std::string where(const std::string &file, std::size_t line) {
    return file + ':' + std::to_string(line);
}

void add_classes(py::module_ &m) {
    py::class_<params::section_block> section(
        m, "Section",
        "A section header: name, file, line, and the parameters of its block.");
    add_text(section, "name", &params::section_block::name);
    add_text(section, "file", &params::section_block::file);
    // The stl.h conversion makes a new Python list at each read of parameters, so appending to
    // that list leaves the section as it was.
    section.def_readonly("line", &params::section_block::line)
        .def_readonly("parameters", &params::section_block::settings)
        .def("__repr__", [](const params::section_block &b) {
            return "<Section [" + b.name + "] " + where(b.file, b.line) + '>';
        });

    py::class_<params::setting> parameter(
        m, "Parameter", "A parameter: name, value, file, line.");
    add_text(parameter, "name", &params::setting::name);
    add_text(parameter, "value", &params::setting::value);
    add_text(parameter, "file", &params::setting::file);
    parameter.def_readonly("line", &params::setting::line)
        .def("__repr__", [](const params::setting &s) {
            return "<Parameter " + s.name + " = " + s.value + ' ' +
                   where(s.file, s.line) + '>';
        });

    py::class_<params::document_message> message(
        m, "Message", "A message of the parse: code, level, text, file, line.");
    add_text(message, "text", &params::document_message::text);
    add_text(message, "file", &params::document_message::file);
    // The code is exposed by its name, while the level stays the plain number that message_level=
    // is given as.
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
}

// The keywords after the request's own arguments, the same for each edit.
py::arg_v path_arg() { return py::arg("path") = py::none(); }
py::arg_v follow_arg() { return py::arg("follow_includes") = true; }
py::arg_v size_arg() { return py::arg("max_size") = py::none(); }
py::arg_v old_size_arg() { return py::arg("max_file_size") = py::none(); }
py::arg_v case_arg() { return py::arg("ignore_case") = false; }

// Binds the edits on one pattern: a lambda turns its arguments into bytes, builds the matching
// edit_request and passes it on to edit(). pybind11 pairs lambda parameters with the py::arg
// entries by position, so both lists must keep the same order; two swapped entries of one type
// would compile and mix up the arguments.
void add_edits(py::module_ &m) {
    using params::edit_request;
    m.def(
        "set",
        [](const py::object &text, const py::object &s, const py::object &n,
           const py::object &v, const py::object &path, bool includes,
           const py::object &size, const py::object &old_size,
           bool ignore_case) {
            // edit_keywords is filled by position. Its two bools and its two size objects would
            // trade places without a compile error if the fields were reordered.
            return edit(
                text, edit_request::set(bytes_of(s), bytes_of(n), bytes_of(v)),
                edit_keywords{path, includes, size, old_size, ignore_case});
        },
        "Sets the name's last value in the section (adding it, and the "
        "section, where absent); returns the new text.",
        py::arg("text"), py::arg("section"), py::arg("name"), py::arg("value"),
        py::kw_only(), path_arg(), follow_arg(), size_arg(), old_size_arg(),
        case_arg());
    m.def(
        "add",
        [](const py::object &text, const py::object &s, const py::object &n,
           const py::object &v, const py::object &path, bool includes,
           const py::object &size, const py::object &old_size,
           bool ignore_case) {
            return edit(
                text, edit_request::add(bytes_of(s), bytes_of(n), bytes_of(v)),
                edit_keywords{path, includes, size, old_size, ignore_case});
        },
        "Adds one more occurrence of the name at the end of the section; "
        "returns the new text.",
        py::arg("text"), py::arg("section"), py::arg("name"), py::arg("value"),
        py::kw_only(), path_arg(), follow_arg(), size_arg(), old_size_arg(),
        case_arg());
    // The parameter `every` is the Python keyword all=. It stands ahead of path because
    // py::arg("all") is listed before the shared keywords.
    m.def(
        "unset",
        [](const py::object &text, const py::object &s, const py::object &n,
           bool every, const py::object &path, bool includes,
           const py::object &size, const py::object &old_size,
           bool ignore_case) {
            // Named strings, because either request below is built from the same two values.
            const std::string section = bytes_of(s), name = bytes_of(n);
            return edit(
                text,
                every ? edit_request::unset_all(section, name)
                      : edit_request::unset(section, name),
                edit_keywords{path, includes, size, old_size, ignore_case});
        },
        "Removes the name's last occurrence (all=True: every one); returns the "
        "new text.",
        py::arg("text"), py::arg("section"), py::arg("name"), py::kw_only(),
        py::arg("all") = false, path_arg(), follow_arg(), size_arg(),
        old_size_arg(), case_arg());
    m.def(
        "remove_section",
        [](const py::object &text, const py::object &s, const py::object &path,
           bool includes, const py::object &size, const py::object &old_size,
           bool ignore_case) {
            return edit(
                text, edit_request::remove_section(bytes_of(s)),
                edit_keywords{path, includes, size, old_size, ignore_case});
        },
        "Removes every block of the section; returns the new text.",
        py::arg("text"), py::arg("section"), py::kw_only(), path_arg(),
        follow_arg(), size_arg(), old_size_arg(), case_arg());
}

// lint(): the findings of params::lint for a path or text=, the rule
// lists as given.
py::list lint(const input &in, const std::vector<std::string> &enable,
              const std::vector<std::string> &disable, bool follow_includes,
              std::size_t max_size) {
    // From here on exactly one of path and text is present, which the branches below rely on.
    in.check();
    // path, text and name are locals that must live until params::lint() returns, since the
    // options hold bare pointers into them.
    const std::string path = in.path ? path_bytes(*in.path) : "";
    // Runs while the interpreter's lock is still held, because a refusal sets a Python exception.
    if (in.path)
        refuse_irregular(path);
    // The text is copied out of the Python object, so nothing belonging to Python is read once the
    // lock is let go.
    const std::string text = in.text.is_none() ? "" : bytes_of(in.text);
    const std::string name = in.name.is_none() ? "" : bytes_of(in.name);
    // The braces zero what is not set below: path for a text input, text and length for a path.
    params_options o{};
    if (in.path) {
        o.path = path.c_str();
    } else {
        // Pointer and length travel together, so a NUL byte inside the text does not end it. An
        // empty text= is a valid pointer with length 0.
        o.text = text.data();
        o.length = text.size();
    }
    // A null pointer tells a missing name= from one given as an empty string.
    o.name = in.name.is_none() ? nullptr : name.c_str();
    // The option has the opposite sense of the keyword: follow_includes=True gives 0.
    o.ignore_includes = follow_includes ? 0 : 1;
    o.max_file_size = max_size;
    params::lint_report report;
    // The release guard sits inside the try, so unwinding takes the lock back before the handler
    // runs and the ValueError is made.
    try {
        py::gil_scoped_release unlocked;
        report = params::lint(o, {enable, disable});
    } catch (const params::lint_unknown_rule &e) {
        throw py::value_error("unknown lint rule: " + e.rule());
    }
    py::list findings;
    // The loop variable is a non-const reference, so std::move empties the report's entries into
    // the Python objects; the report is not read again.
    for (params::lint_finding &f : report.findings)
        findings.append(std::move(f));
    return findings;
}

void add_lint(py::module_ &m) {
    py::class_<params::lint_related> related(
        m, "LintRelated",
        "The other place a lint finding points to: text, file, line, column.");
    add_text(related, "text", &params::lint_related::text);
    // The position is nested in `where`, and add_text() reaches direct members only, so these
    // three properties flatten it with lambdas.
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
    py::class_<lint_finding> finding(m, "LintFinding",
                                     "A lint finding: rule, level, code, text, "
                                     "file, line, column, related.");
    // The accessor tells the shared binding code how to reach the lint_finding inside the bound
    // type; here that is the object itself. The return type has to be spelled out, as a lambda
    // would otherwise return a copy.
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
           const std::vector<std::string> &disable, bool follow_includes,
           const py::object &max_size) {
            // lint() has no max_file_size= keyword, so None stands in its place and the "not both"
            // error of size_limit() cannot arise here.
            return lint(input{std::move(path), text, name}, enable, disable,
                        follow_includes, size_limit(max_size, py::none()));
        },
        "The lint's findings for the file at `path` or `text=`, in file "
        "order (enable=, disable=: rule names).",
        py::arg("path") = py::none(), py::kw_only(),
        py::arg("text") = py::none(), py::arg("name") = py::none(),
        py::arg("enable") = std::vector<std::string>(),
        py::arg("disable") = std::vector<std::string>(),
        py::arg("follow_includes") = true, py::arg("max_size") = py::none());
    m.def(
        "lint_rules",
        [] {
            // params_lint_rules() writes the array's length here; it is the sole bound of the loop
            // below.
            std::size_t count = 0;
            const params_lint_rule *rules = params_lint_rules(&count);
            py::list out;
            for (std::size_t i = 0; i < count; ++i)
                out.append(py::make_tuple(
                    rules[i].name, params_lint_level_name(rules[i].level),
                    rules[i].on_by_default != 0, rules[i].summary));
            return out;
        },
        "The lint's rules: (name, level, on_by_default, summary) each.");
}

} // namespace

} // namespace params_python

// The name has to match the extension's file name, because Python derives the init function it
// looks for from that. The body runs at import, and an exception thrown by a step makes the import
// fail.
PYBIND11_MODULE(_params, m) {
    m.doc() = "Sectioned configuration files: parse, load, typed values, "
              "lint, lossless edits.";
    m.attr("__version__") = PARAMS_PYTHON_VERSION;
    params_python::add_exceptions(m);
    params_python::add_classes(m);
    params_python::add_document(m);
    params_python::add_reading(m);
    params_python::add_edits(m);
    params_python::add_lint(m);
    params_python::add_schema(m);
}
