// SPDX-License-Identifier: MIT
// params::edit: params_edit() (see <params/edit.h>) for C++.
//
//   #include <params/edit.hpp>
//
//   params::edit_result r = params::edit(
//       bytes, params::edit_request::set("global", "log level", "3"),
//       params::edit_options{"server.conf"});
//   if (r)
//       write r.text;                   // the whole edited file
//   else if (r.status == params::edit_status::nothing_to_do)
//       ;                               // the file is already as asked
//   else
//       std::cerr << r.message << '\n'; // refused: nothing was produced
//
// The strings are copied in and out: the result owns its bytes. Nothing
// from the C call is thrown; only building the strings can throw
// std::bad_alloc, which leaves nothing behind.
#ifndef PARAMS_EDIT_HPP
#define PARAMS_EDIT_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "<params/edit.hpp> needs C++17 (e.g. -std=c++17)"
#endif

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "params/edit.h"

namespace params {

enum class edit_kind {
    set = PARAMS_EDIT_SET,
    add = PARAMS_EDIT_ADD,
    unset = PARAMS_EDIT_UNSET,
    unset_all = PARAMS_EDIT_UNSET_ALL,
    remove_section = PARAMS_EDIT_REMOVE_SECTION
};

enum class edit_status {
    done = PARAMS_EDIT_DONE,
    nothing_to_do = PARAMS_EDIT_NOTHING_TO_DO,
    refused = PARAMS_EDIT_REFUSED
};

enum class edit_refusal {
    none = PARAMS_EDIT_NOT_REFUSED,
    invalid = PARAMS_EDIT_INVALID,
    unparsed = PARAMS_EDIT_UNPARSED,
    in_include = PARAMS_EDIT_IN_INCLUDE,
    unverified = PARAMS_EDIT_UNVERIFIED,
    out_of_memory = PARAMS_EDIT_OUT_OF_MEMORY
};

// One edit; an empty section is the one before the first header. The
// strings may hold any bytes (a NUL is refused where the edit would write
// it, as the format cannot hold it). Names and sections match with their
// blanks folded, and with ignore_case set, ignoring ASCII case.
struct edit_request {
    edit_kind kind = edit_kind::set;
    std::string section;
    std::string name;
    std::string value;
    bool ignore_case = false;

    static edit_request set(std::string section, std::string name,
                            std::string value) {
        return {edit_kind::set, std::move(section), std::move(name),
                std::move(value)};
    }
    static edit_request add(std::string section, std::string name,
                            std::string value) {
        return {edit_kind::add, std::move(section), std::move(name),
                std::move(value)};
    }
    static edit_request unset(std::string section, std::string name) {
        return {edit_kind::unset, std::move(section), std::move(name), {}};
    }
    static edit_request unset_all(std::string section, std::string name) {
        return {edit_kind::unset_all, std::move(section), std::move(name), {}};
    }
    static edit_request remove_section(std::string section) {
        return {edit_kind::remove_section, std::move(section), {}, {}};
    }
};

// The file's name (for messages, and its includes' directory), and how
// includes are treated: followed, with the defaults of <params/defaults.h>
// (a max_file_size of 0 too; SIZE_MAX: no limit).
struct edit_options {
    std::string path;
    bool follow_includes = true;
    std::string include_name = PARAMS_DEFAULT_INCLUDE_NAME;
    std::size_t max_file_size = PARAMS_DEFAULT_MAX_FILE_SIZE;
};

struct edit_result {
    edit_status status = edit_status::refused;
    edit_refusal refusal = edit_refusal::none;
    std::string text;    // done: the whole edited file
    std::string message; // otherwise: why not
    std::string file;    // the file and line the message is about, if any
    std::size_t line = 0;
    explicit operator bool() const noexcept {
        return status == edit_status::done;
    }
};

namespace detail {

// Frees the C result however edit() is left.
class edit_result_guard {
  public:
    edit_result_guard() noexcept : result_{} {}
    ~edit_result_guard() { params_edit_free(&result_); }
    edit_result_guard(const edit_result_guard &) = delete;
    edit_result_guard &operator=(const edit_result_guard &) = delete;
    params_edit_result *get() noexcept { return &result_; }

  private:
    params_edit_result result_;
};

// A length of 0 asks the C call to stop at a NUL, which an empty string's
// c_str() has right away; any other length is taken as it is.
inline void edit_field(const std::string &s, const char **data,
                       std::size_t *length) noexcept {
    *data = s.c_str();
    *length = s.size();
}

inline std::string edit_string(const char *s, std::size_t length) {
    return s != nullptr ? std::string(s, length) : std::string();
}

} // namespace detail

// Makes `request` on the file whose bytes are `text`.
inline edit_result edit(std::string_view text, const edit_request &request,
                        const edit_options &options = {}) {
    params_edit_input in{};
    in.text = text.data();
    in.length = text.size();
    in.path = options.path.empty() ? nullptr : options.path.c_str();
    in.ignore_includes = options.follow_includes ? 0 : 1;
    in.include_name =
        options.include_name.empty() ? nullptr : options.include_name.c_str();
    in.max_file_size = options.max_file_size;
    params_edit_request rq{};
    // Any edit_kind is an int, but one outside the C enum's values is no
    // params_edit_kind: it goes over as the int, for the C call to refuse.
    const int kind = static_cast<int>(request.kind);
    static_assert(sizeof kind == sizeof rq.kind, "an enum is an int here");
    std::memcpy(&rq.kind, &kind, sizeof kind);
    detail::edit_field(request.section, &rq.section, &rq.section_length);
    detail::edit_field(request.name, &rq.name, &rq.name_length);
    detail::edit_field(request.value, &rq.value, &rq.value_length);
    rq.ignore_case = request.ignore_case ? 1 : 0;

    detail::edit_result_guard guard;
    params_edit_result &c = *guard.get();
    params_edit(&in, &rq, &c);
    edit_result r;
    r.status = static_cast<edit_status>(c.status);
    r.refusal = static_cast<edit_refusal>(c.refusal);
    r.text = detail::edit_string(c.text, c.length);
    if (c.message != nullptr)
        r.message = c.message;
    if (c.file != nullptr)
        r.file = c.file;
    r.line = c.line;
    return r;
}

} // namespace params

#endif // PARAMS_EDIT_HPP
