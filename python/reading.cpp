// SPDX-License-Identifier: MIT
#include "reading.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "params/document.hpp"
#include "schema.h"

namespace params_python {

// Resolves the two keywords into one number. Both None give PARAMS_DEFAULT_MAX_FILE_SIZE,
// max_size=4096 gives 4096, and max_file_size=0 gives SIZE_MAX.
std::size_t size_limit(const py::object &max_size,
                       const py::object &max_file_size) {
    if (!max_size.is_none() && !max_file_size.is_none())
        throw py::type_error("give max_size= or max_file_size=, not both");
    // With both given already refused, this picks the one that was set, or None when neither was.
    const py::object &limit = max_size.is_none() ? max_file_size : max_size;
    if (limit.is_none())
        return PARAMS_DEFAULT_MAX_FILE_SIZE;
    // A negative number, or one too large for std::size_t, fails the cast and raises instead of
    // wrapping round to some other limit.
    const auto bytes = limit.cast<std::size_t>();
    return bytes == 0 ? SIZE_MAX : bytes;
}

// Calls into Python, so it must run while the interpreter's lock is held, before any
// gil_scoped_release.
std::string path_bytes(const std::filesystem::path &path) {
    return bytes_of(py::module_::import("os").attr("fsencode")(path));
}

void refuse_irregular(const std::string &path) {
    struct stat status {};
    // st_mode is read only after stat() has succeeded. stat() follows symbolic links, so a link to
    // a regular file passes and a link to a FIFO is refused.
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) ||
        S_ISDIR(status.st_mode))
        return;
    // Calling OSError with three arguments fills errno, strerror and filename. PyExc_OSError is a
    // borrowed reference, hence reinterpret_borrow, which adds the count that the temporary gives
    // up again.
    const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        EINVAL, "not a regular file", as_str(path));
    // The error has to be set first: error_already_set takes over the exception pending at the
    // time it is constructed.
    PyErr_SetObject(PyExc_OSError, error.ptr());
    throw py::error_already_set();
}

namespace {

using params::document;

// Copies over what load() and parse() share. A keyword left at None keeps the default of
// load_options; match and message_level are set by load() afterwards.
params::load_options options_of(const input &in, bool follow_includes,
                                const py::object &include_name,
                                std::size_t max_size) {
    params::load_options o;
    o.follow_includes = follow_includes;
    o.max_file_size = max_size;
    if (!include_name.is_none())
        o.include_name = bytes_of(include_name);
    if (!in.name.is_none())
        o.name = bytes_of(in.name);
    return o;
}

// The document, read with the interpreter's lock let go: the parse touches
// no Python object, so other threads run meanwhile.
document load_document(const input &in, const params::load_options &o) {
    // Comes before either source is used: without a path, the code below takes text for granted.
    in.check();
    if (in.path) {
        const std::string path = path_bytes(*in.path);
        refuse_irregular(path);
        // The two steps above need the lock, so it is let go only now. The document is built
        // before the guard is destroyed, so the lock returns after the parse.
        py::gil_scoped_release unlocked;
        return document::load(path, o);
    }
    // storage is declared ahead of the guard and outlives the parse, and `in` holds a reference to
    // the Python text, so the view stays valid while other threads run.
    std::string storage;
    const std::string_view text = bytes_view(in.text, storage);
    py::gil_scoped_release unlocked;
    return document::load_text(text, o);
}

// The name a document was loaded as: its path, name= or "<text>".
std::string name_of(const input &in, const params::load_options &o) {
    // A path wins even where name= was given too.
    if (in.path)
        return path_bytes(*in.path);
    return o.name.empty() ? "<text>" : o.name;
}

// parse(): every section and parameter in the order the parser delivers
// them. A document keeps exactly that order (its blocks, each followed by
// its parameters), so the events are read off it.
py::list events_of(const document &d) {
    py::list events;
    for (const params::section_block &b : d.blocks()) {
        if (b.line != 0) {
            // The event carries an empty parameter list, because the parameters follow as events
            // of their own: a [net] block with port and host gives Section, Parameter, Parameter.
            params::section_block header{b.name, b.file, b.line, {}};
            events.append(py::cast(std::move(header)));
        }
        // py::cast() copies an lvalue, so the list stays valid after parse()'s temporary document
        // is gone.
        for (const params::setting &s : b.settings)
            events.append(py::cast(s));
    }
    return events;
}

constexpr const char *load_doc =
    "The document of the file at `path` or of `text=` (str or bytes).";

constexpr const char *parse_doc =
    "Every section header and parameter in the order the parser delivers "
    "them.";

} // namespace

void add_reading(py::module_ &m) {
    m.def(
        "load",
        [](std::optional<std::filesystem::path> path, const py::object &text,
           const py::object &name, bool follow_includes, bool ignore_case,
           int message_level, const py::object &include_name,
           const py::object &max_size, const py::object &max_file_size,
           const py::object &schema) {
            const input in{std::move(path), text, name};
            params::load_options o =
                options_of(in, follow_includes, include_name,
                           size_limit(max_size, max_file_size));
            // The same rule is also handed to loaded_document below, so that its own name
            // comparisons agree with the document's.
            o.match = ignore_case ? params::name_match::ignore_case
                                  : params::name_match::exact;
            o.message_level = message_level;
            // Resolved before the input is read, so an unusable schema raises without any parsing
            // of the document.
            schema_ref s = schema.is_none() ? nullptr : schema_of(schema);
            loaded_document d(load_document(in, o), name_of(in, o), o.match);
            d.schema = std::move(s);
            return d;
        },
        load_doc, py::arg("path") = py::none(), py::kw_only(),
        py::arg("text") = py::none(), py::arg("name") = py::none(),
        py::arg("follow_includes") = true, py::arg("ignore_case") = false,
        py::arg("message_level") = 1, py::arg("include_name") = py::none(),
        py::arg("max_size") = py::none(), py::arg("max_file_size") = py::none(),
        py::arg("schema") = py::none());
    m.def(
        "parse",
        [](std::optional<std::filesystem::path> path, const py::object &text,
           const py::object &name, bool follow_includes,
           const py::object &include_name, const py::object &max_size,
           const py::object &max_file_size) {
            const input in{std::move(path), text, name};
            return events_of(load_document(
                in, options_of(in, follow_includes, include_name,
                               size_limit(max_size, max_file_size))));
        },
        parse_doc, py::arg("path") = py::none(), py::kw_only(),
        py::arg("text") = py::none(), py::arg("name") = py::none(),
        py::arg("follow_includes") = true, py::arg("include_name") = py::none(),
        py::arg("max_size") = py::none(),
        py::arg("max_file_size") = py::none());
}

} // namespace params_python
