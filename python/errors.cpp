// SPDX-License-Identifier: MIT
#include "errors.h"

#include <new>
#include <system_error>

#include "params/document.hpp"
#include "params/schema.hpp"
#include "strings.h"

namespace params_python {

namespace {

// Owned by the module for the life of the interpreter.
PyObject *error_type = nullptr;
PyObject *parse_error_type = nullptr;
PyObject *conversion_error_type = nullptr;
PyObject *edit_error_type = nullptr;
PyObject *schema_error_type = nullptr;

PyObject *new_type(py::module_ &m, const char *name, PyObject *bases,
                   const char *doc) {
    const std::string qualified = std::string("params.") + name;
    PyObject *type =
        PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, nullptr);
    if (type == nullptr)
        throw py::error_already_set();
    m.add_object(name, py::reinterpret_borrow<py::object>(type));
    return type;
}

// An instance of `type` with the message and where it is about, set as
// the pending Python error.
py::object located(PyObject *type, const char *what, const std::string &file,
                   std::size_t line) {
    py::object e = py::reinterpret_borrow<py::object>(type)(as_str(what));
    e.attr("file") = as_str(file);
    e.attr("line") = line;
    return e;
}

void raise(PyObject *type, const py::object &e) {
    PyErr_SetObject(type, e.ptr());
}

void raise_os_error(const params::parse_error &e) {
    const std::string why = std::generic_category().message(e.error());
    const py::object os_error = py::reinterpret_borrow<py::object>(
        PyExc_OSError)(e.error(), why, as_str(e.file()));
    PyErr_SetObject(PyExc_OSError, os_error.ptr());
}

void translate(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const params::conversion_error &e) {
        py::object ex =
            located(conversion_error_type, e.what(), e.file(), e.line());
        ex.attr("name") = as_str(e.name());
        ex.attr("text") = as_str(e.text());
        raise(conversion_error_type, ex);
    } catch (const params::parse_error &e) {
        if (e.result() == params::result::cannot_open && e.line() == 0)
            return raise_os_error(e);
        py::object ex = located(parse_error_type, e.what(), e.file(), e.line());
        ex.attr("result") = params::result_name(e.result());
        raise(parse_error_type, ex);
    } catch (const params::schema_error &e) {
        py::object ex = py::reinterpret_borrow<py::object>(schema_error_type)(
            as_str(e.what()));
        ex.attr("file") = as_str(e.file());
        ex.attr("place") = as_str(e.place());
        raise(schema_error_type, ex);
    }
}

} // namespace

void add_exceptions(py::module_ &m) {
    error_type = new_type(m, "Error", PyExc_Exception,
                          "Base of the params module's errors.");
    parse_error_type =
        new_type(m, "ParseError", error_type,
                 "The file did not parse to its end: .file, .line, .result.");
    const py::tuple conversion_bases =
        py::make_tuple(py::reinterpret_borrow<py::object>(error_type),
                       py::reinterpret_borrow<py::object>(PyExc_ValueError));
    conversion_error_type = new_type(
        m, "ConversionError", conversion_bases.ptr(),
        "A value is not of the type asked for: .file, .line, .name, .text.");
    edit_error_type = new_type(m, "EditError", error_type,
                               "An edit was refused: .file, .line (or None, "
                               "0), .refusal.");
    schema_error_type =
        new_type(m, "SchemaError", error_type,
                 "A schema cannot be used: .file, .place (\"LINE:COLUMN\", "
                 "a JSON pointer, or \"\").");
    py::register_exception_translator(&translate);
}

void set_error(std::exception_ptr p) noexcept {
    try {
        translate(p); // the library's exceptions; it throws the others on
    } catch (py::error_already_set &e) {
        e.restore();
    } catch (const py::builtin_exception &e) {
        e.set_error();
    } catch (const std::bad_alloc &) {
        PyErr_NoMemory();
    } catch (const std::exception &e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
    }
}

void raise_error(const std::string &message) {
    PyErr_SetObject(error_type, as_str(message).ptr());
    throw py::error_already_set();
}

void raise_edit_error(const params::edit_result &r) {
    py::object ex = located(edit_error_type, r.message.c_str(), r.file, r.line);
    if (r.file.empty())
        ex.attr("file") = py::none();
    static const char *const refusals[] = {"none",       "invalid",
                                           "unparsed",   "in include",
                                           "unverified", "out of memory"};
    ex.attr("refusal") = refusals[static_cast<int>(r.refusal)];
    raise(edit_error_type, ex);
    throw py::error_already_set();
}

} // namespace params_python
