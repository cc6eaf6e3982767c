// SPDX-License-Identifier: MIT
#include "access.h"

#include <pybind11/stl.h>

#include <string>
#include <string_view>
#include <vector>

#include "errors.h"
#include "params/document.hpp"
#include "schema.h"
#include "strings.h"

namespace params_python {

namespace {

bool is_type(py::handle type, PyTypeObject &t) {
    return type.ptr() == reinterpret_cast<PyObject *>(&t);
}

void check_type(py::handle type) {
    if (!(type.is_none() || is_type(type, PyUnicode_Type) ||
          is_type(type, PyBool_Type) || is_type(type, PyLong_Type) ||
          is_type(type, PyFloat_Type) || is_type(type, PyList_Type)))
        throw py::type_error("type= must be str, int, float, bool or list");
}

// get()'s type=: str, int, float, bool or list (checked by check_type).
py::object typed(const params::setting &s, const py::handle &type) {
    if (type.is_none() || is_type(type, PyUnicode_Type))
        return as_str(s.value);
    if (is_type(type, PyBool_Type))
        return py::bool_(params::convert<bool>(s));
    if (is_type(type, PyLong_Type))
        return py::int_(params::convert<long long>(s));
    if (is_type(type, PyFloat_Type))
        return py::float_(params::convert<double>(s));
    py::list items;
    for (const std::string &item : params::convert<std::vector<std::string>>(s))
        items.append(as_str(item));
    return std::move(items);
}

// default= as a value of type=: text as the file's would be read (so
// "10" is 10 for int), anything else as type itself makes it.
py::object default_as(py::handle fallback, py::handle type,
                      std::string_view name) {
    if (type.is_none() || fallback.is_none())
        return py::reinterpret_borrow<py::object>(fallback);
    if (PyUnicode_Check(fallback.ptr()) || PyBytes_Check(fallback.ptr()))
        return typed(params::setting{std::string(name), bytes_of(fallback),
                                     params::file_name("<default>"), 0},
                     type);
    if (py::isinstance(fallback, type))
        return py::reinterpret_borrow<py::object>(fallback);
    return py::reinterpret_borrow<py::object>(type)(fallback);
}

// default= wins over the schema's default, type= over its type.
py::object get(const loaded_document &d, py::handle section, py::handle name,
               py::handle type, py::handle fallback) {
    check_type(type);
    std::string section_bytes, name_bytes;
    const std::string_view section_view = bytes_view(section, section_bytes);
    const std::string_view name_view = bytes_view(name, name_bytes);
    const params::setting *s = d.find(section_view, name_view);
    if (s == nullptr && !fallback.is_none())
        return default_as(fallback, type, name_view);
    if (d.schema != nullptr)
        return schema_get(*d.schema, d, section_view, name_view, type, &typed);
    if (s == nullptr)
        return py::none();
    return typed(*s, type);
}

// get(section, name, type=None, default=None)'s arguments, from a
// vectorcall: `out` in that order, the last two None when not given.
constexpr const char *get_keywords[] = {"section", "name", "type", "default"};

bool gather(PyObject *const *args, Py_ssize_t count, PyObject *keywords,
            PyObject *(&out)[4]) {
    if (count > 4) {
        PyErr_Format(PyExc_TypeError,
                     "get() takes at most 4 arguments (%zd given)", count);
        return false;
    }
    for (Py_ssize_t i = 0; i < count; ++i)
        out[i] = args[i];
    const Py_ssize_t named = keywords ? PyTuple_GET_SIZE(keywords) : 0;
    for (Py_ssize_t k = 0; k < named; ++k) {
        PyObject *key = PyTuple_GET_ITEM(keywords, k);
        int slot = 0;
        while (slot < 4 &&
               PyUnicode_CompareWithASCIIString(key, get_keywords[slot]) != 0)
            ++slot;
        if (slot == 4 || out[slot] != nullptr) {
            PyErr_Format(PyExc_TypeError,
                         slot == 4 ? "get() got an unexpected keyword "
                                     "argument '%U'"
                                   : "get() got multiple values for '%U'",
                         key);
            return false;
        }
        out[slot] = args[count + k];
    }
    for (int slot = 0; slot < 2; ++slot)
        if (out[slot] == nullptr) {
            PyErr_Format(PyExc_TypeError, "get() missing argument '%s'",
                         get_keywords[slot]);
            return false;
        }
    for (int slot = 2; slot < 4; ++slot)
        if (out[slot] == nullptr)
            out[slot] = Py_None;
    return true;
}

// The Document that `self` holds. The method's descriptor has checked that
// `self` is one, so this reads the held value directly, without the type
// lookup of a pybind11 cast, which would cost as much as the get itself.
const loaded_document &document_of(PyObject *self) {
    auto *instance = reinterpret_cast<py::detail::instance *>(self);
    const void *held = instance->get_value_and_holder().value_ptr();
    if (held == nullptr)
        throw py::type_error("a Document that was never made");
    return *static_cast<const loaded_document *>(held);
}

PyObject *fast_get(PyObject *self, PyObject *const *args, Py_ssize_t count,
                   PyObject *keywords) {
    try {
        PyObject *a[4] = {nullptr, nullptr, nullptr, nullptr};
        if (!gather(args, count, keywords, a))
            return nullptr;
        return get(document_of(self), a[0], a[1], a[2], a[3]).release().ptr();
    } catch (...) {
        set_error(std::current_exception());
        return nullptr;
    }
}

PyMethodDef get_method = {
    "get",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_get)),
    METH_FASTCALL | METH_KEYWORDS,
    "get($self, section, name, type=None, default=None)\n--\n\n"
    "The last value of `name` in `section` as `type` (str, int, float, bool "
    "or list; None: str, or the schema's type), or `default` as a value of "
    "that type (or the schema's default, or None) when it is absent."};

void add_vectorcall_method(py::handle type, PyMethodDef *method) {
    PyObject *descriptor =
        PyDescr_NewMethod(reinterpret_cast<PyTypeObject *>(type.ptr()), method);
    if (descriptor == nullptr)
        throw py::error_already_set();
    py::setattr(type, method->ml_name,
                py::reinterpret_steal<py::object>(descriptor));
}

// A section's name as the document compares it.
std::string key_of(std::string_view name, params::name_match match) {
    std::string key = params::detail::fold_blanks(name);
    if (match == params::name_match::ignore_case)
        for (char &c : key)
            c = params::detail::ascii_lower(c);
    return key;
}

bool has_section(const loaded_document &d, py::handle section) {
    if (!d.keyed) {
        for (const std::string &s : d.sections())
            d.section_keys.insert(key_of(s, d.match));
        d.keyed = true;
    }
    std::string storage;
    return d.section_keys.count(
               key_of(bytes_view(section, storage), d.match)) != 0;
}

py::list names(const loaded_document &d, py::handle section) {
    std::string storage;
    py::list out;
    for (const params::named_setting &item :
         d.items(bytes_view(section, storage)))
        out.append(as_str(item.name));
    return out;
}

// Each name once, as first spelt, with its last value: one lookup of the
// section, none per name.
py::list items(const loaded_document &d, py::handle section) {
    std::string storage;
    py::list out;
    for (const params::named_setting &item :
         d.items(bytes_view(section, storage)))
        out.append(py::make_tuple(as_str(item.name), as_str(item.last->value)));
    return out;
}

py::list sections(const loaded_document &d) {
    py::list out;
    for (const std::string &s : d.sections())
        out.append(as_str(s));
    return out;
}

// One section of a document: doc["section"].
struct section_view {
    py::object document; // keeps the document alive
    py::object name;

    const loaded_document &doc() const {
        return document.cast<const loaded_document &>();
    }
};

[[noreturn]] void raise_key_error(const std::string &message) {
    PyErr_SetObject(PyExc_KeyError, as_str(message).ptr());
    throw py::error_already_set();
}

std::string quoted(py::handle name) {
    std::string storage;
    return '"' + std::string(bytes_view(name, storage)) + '"';
}

section_view section_of(const py::object &doc, const py::object &section) {
    const auto &d = doc.cast<const loaded_document &>();
    if (!has_section(d, section))
        raise_key_error(d.file + ": no section " + quoted(section));
    return section_view{doc, section};
}

py::object value_of(const section_view &v, const py::object &name) {
    const loaded_document &d = v.doc();
    std::string section_storage, name_storage;
    const params::setting *s = d.find(bytes_view(v.name, section_storage),
                                      bytes_view(name, name_storage));
    if (s == nullptr)
        raise_key_error(d.file + ": section " + quoted(v.name) + " has no " +
                        quoted(name));
    return as_str(s->value);
}

void add_section_view(py::module_ &m) {
    py::class_<section_view>(
        m, "SectionView",
        "One section of a Document (doc[\"section\"]): its names in file "
        "order, each with its last value.")
        .def_property_readonly(
            "name", [](const section_view &v) { return v.name; },
            "The section's name as it was asked for.")
        .def("__getitem__", &value_of, py::arg("name"),
             "The last value of `name`; KeyError naming the file when the "
             "section has none.")
        .def(
            "__contains__",
            [](const section_view &v, const py::object &name) {
                std::string a, b;
                return v.doc().find(bytes_view(v.name, a),
                                    bytes_view(name, b)) != nullptr;
            },
            py::arg("name"), "Whether the section sets `name`.")
        .def(
            "__iter__",
            [](const section_view &v) {
                return py::iter(names(v.doc(), v.name));
            },
            "The names, each once, in file order.")
        .def(
            "__len__",
            [](const section_view &v) {
                std::string storage;
                return v.doc().items(bytes_view(v.name, storage)).size();
            },
            "How many names the section sets.")
        .def(
            "get",
            [](const section_view &v, const py::object &name,
               const py::object &type, const py::object &fallback) {
                return get(v.doc(), v.name, name, type, fallback);
            },
            py::arg("name"), py::arg("type") = py::none(),
            py::arg("default") = py::none(), "Document.get() of this section.")
        .def(
            "items",
            [](const section_view &v) { return items(v.doc(), v.name); },
            "(name, last value) for each name, in file order.")
        .def("__repr__", [](const section_view &v) {
            return "<SectionView [" + bytes_of(v.name) + "] of " +
                   v.doc().file + '>';
        });
}

} // namespace

void add_document(py::module_ &m) {
    add_section_view(m);
    py::class_<loaded_document> c(
        m, "Document",
        "A loaded file: its sections and names in file order, each name's "
        "last value, typed on request (params.load()).");
    add_vectorcall_method(c, &get_method);
    c.def("sections", &sections,
          "The section names, each once, in file order (\"\" for parameters "
          "before any header).")
        .def("names", &names, py::arg("section"),
             "The parameter names of a section, each once, in file order.")
        .def(
            "all",
            [](const loaded_document &d, const py::object &s,
               const py::object &n) { return d.all(bytes_of(s), bytes_of(n)); },
            py::arg("section"), py::arg("name"),
            "Every occurrence of the name in the section, as Parameters in "
            "file order.")
        .def("items", &items, py::arg("section"),
             "(name, last value) for each name of the section, in file order.")
        .def("__getitem__", &section_of, py::arg("section"),
             "The section as a SectionView; KeyError naming the file when "
             "the document has no such section.")
        .def("__contains__", &has_section, py::arg("section"),
             "Whether the document has the section (a header, or a "
             "parameter of it).")
        .def(
            "__iter__",
            [](const loaded_document &d) { return py::iter(sections(d)); },
            "The section names, as sections() gives them.")
        .def(
            "__len__",
            [](const loaded_document &d) { return d.sections().size(); },
            "How many sections the document has.")
        .def_property_readonly(
            "file", [](const loaded_document &d) { return as_str(d.file); },
            "The name the document was loaded as: its path, name= or "
            "\"<text>\".")
        // References into the document, as the members give them.
        .def_property_readonly(
            "blocks",
            [](const loaded_document &d)
                -> const std::vector<params::section_block> & {
                return d.blocks();
            },
            "Every header's Section in file order, each with its parameters.")
        .def_property_readonly(
            "messages",
            [](const loaded_document &d)
                -> const std::vector<params::document_message> & {
                return d.messages();
            },
            "The parse's Messages.")
        .def("__repr__", [](const loaded_document &d) {
            return "<Document " + d.file + '>';
        });
}

} // namespace params_python
