// SPDX-License-Identifier: MIT
// The fields of a lint finding, for params.LintFinding and for the classes
// that carry one (params.SchemaFinding).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "params/lint.hpp"
#include "strings.h"

namespace params_python {

// `finding_of(const T &)` gives the T's lint_finding.
template <class T, class FindingOf>
void add_finding_fields(py::class_<T> &c, FindingOf finding_of) {
    using params::lint_finding;
    auto text = [finding_of](std::string lint_finding::*member) {
        return [finding_of, member](const T &v) {
            return as_str(finding_of(v).*member);
        };
    };
    c.def_property_readonly("rule", text(&lint_finding::rule))
        .def_property_readonly("text", text(&lint_finding::text))
        .def_property_readonly("level",
                               [finding_of](const T &v) {
                                   return finding_of(v).level ==
                                                  params::lint_level::error
                                              ? "error"
                                              : "warning";
                               })
        .def_property_readonly("code",
                               [finding_of](const T &v) {
                                   return params_message_name(
                                       finding_of(v).code);
                               })
        .def_property_readonly("file",
                               [finding_of](const T &v) {
                                   return as_str(finding_of(v).where.file);
                               })
        .def_property_readonly(
            "line",
            [finding_of](const T &v) { return finding_of(v).where.line; })
        .def_property_readonly(
            "column",
            [finding_of](const T &v) { return finding_of(v).where.column; })
        .def_property_readonly("related", [finding_of](const T &v) {
            return finding_of(v).related;
        });
}

// "<NAME FILE:LINE: TEXT [RULE]>"
inline std::string finding_repr(const char *name,
                                const params::lint_finding &f) {
    return std::string("<") + name + ' ' + f.where.file + ':' +
           std::to_string(f.where.line) + ": " + f.text + " [" + f.rule + "]>";
}

} // namespace params_python
