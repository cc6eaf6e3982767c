// SPDX-License-Identifier: MIT
// params: C++ convenience layer over pm_process() (see <params/params.h>).
//
//   #include <params/params.hpp>
//
//   std::map<std::string, std::string> settings;
//   std::string section;
//   bool ok = params::process(
//       "server.conf",
//       [&](std::string_view name) {
//           section = name;
//           return true;
//       },
//       [&](std::string_view name, std::string_view value) {
//           settings[section + "." + std::string(name)] = value;
//           return true;
//       });
//
// The path is a const char *, a std::string or a std::string_view (copied,
// since the C parser needs a NUL-terminated name); like any C file name it
// ends at its first NUL byte.
//
// The handlers are any callables: lambdas with captures, function objects,
// plain functions. The section handler is called with the section's name,
// the parameter handler with the parameter's name and value, in file order.
// A handler returns something convertible to bool (false stops the parse)
// or nothing at all (the parse goes on). Handlers are taken by reference and
// are neither copied nor moved.
//
// Argument types: a handler that can take std::string_view arguments gets
// std::string_view, even when it could take const char * too. Any other
// handler that can take const char * arguments gets the parser's
// NUL-terminated strings as const char *: C-style functions such as
// bool on_parameter(const char *name, const char *value), and handlers that
// take const std::string & (built from the pointer on each call). Both of
// the parameter handler's arguments are passed in the same form, so one
// taking a const char * and a std::string_view gets two pointers. A handler
// that takes neither form, such as one taking char *, is refused at compile
// time with a static_assert naming the accepted forms.
//
// Lifetime of the views and pointers: they point into the parser's line
// buffer. They stay valid while the handler runs, and only until it returns
// or starts a nested parse (params::process or pm_process), which overwrites
// the buffer and may move it. Copy what you keep (std::string(name)). While
// valid, each view's data() is followed by a NUL byte.
//
// Nesting: a handler may call params::process for another file (an include),
// with handlers of its own; that file's events are delivered before the outer
// file's next line is read, and the nested call's result goes back to the
// handler.
//
// Exceptions: an exception thrown by a handler stops the parse (the C parser
// sees a refusing callback, releases what it holds and logs its "Failed."
// message), and is then rethrown from params::process. Nothing unwinds
// through the C parser.
//
// Threads: as with pm_process, each thread parses independently; the
// wrapper's own state (the handlers of the parses running on a thread) is
// per thread too.
#ifndef PARAMS_PARAMS_HPP
#define PARAMS_PARAMS_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "<params/params.hpp> needs C++17 (e.g. -std=c++17)"
#endif

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "params/params.h"

namespace params {

namespace detail {

// The handlers of one params::process call. The C callbacks carry no user
// pointer, so every running call on this thread pushes its frame on a stack
// and pops it when pm_process returns; the callbacks always belong to the
// innermost running parse, whose frame is the top one.
struct handler_frame {
    void *on_section;
    void *on_parameter;
    std::exception_ptr error;
    handler_frame *outer;
};

inline thread_local handler_frame *top_frame = nullptr;

// Pops the frame however params::process is left.
class frame_guard {
  public:
    explicit frame_guard(handler_frame *frame) noexcept : frame_(frame) {
        top_frame = frame;
    }
    ~frame_guard() { top_frame = frame_->outer; }
    frame_guard(const frame_guard &) = delete;
    frame_guard &operator=(const frame_guard &) = delete;

  private:
    handler_frame *frame_;
};

// The arguments arrive as prvalues of the types the handler was checked
// against, so a handler taking std::string_view && works as the traits said.
template <class F, class... Args> bool invoke_handler(F &f, Args &&...args) {
    if constexpr (std::is_void_v<std::invoke_result_t<F &, Args...>>) {
        std::invoke(f, std::forward<Args>(args)...);
        return true;
    } else {
        return static_cast<bool>(std::invoke(f, std::forward<Args>(args)...));
    }
}

template <class R>
using is_handler_result =
    std::bool_constant<std::is_void_v<R> || std::is_constructible_v<bool, R>>;

// Instantiated only once F is known to be invocable (std::conjunction stops
// at the first false), so that a handler of the wrong shape meets
// process()'s static_assert and not an error inside std::invoke_result.
template <class F, class... Args>
struct has_handler_result
    : is_handler_result<std::invoke_result_t<F &, Args...>> {};

template <class F, class... Args>
constexpr bool is_handler_v =
    std::conjunction_v<std::is_invocable<F &, Args...>,
                       has_handler_result<F, Args...>>;

// What each handler is called with: views when it takes them, else the C
// strings themselves (see the comment at the top).
template <class S>
using section_arg_t = std::conditional_t<is_handler_v<S, std::string_view>,
                                         std::string_view, const char *>;
template <class P>
using parameter_arg_t =
    std::conditional_t<is_handler_v<P, std::string_view, std::string_view>,
                       std::string_view, const char *>;

template <class S>
constexpr bool is_section_handler_v = is_handler_v<S, section_arg_t<S>>;
template <class P>
constexpr bool is_parameter_handler_v =
    is_handler_v<P, parameter_arg_t<P>, parameter_arg_t<P>>;

template <class S> int section_thunk(char *name) noexcept {
    handler_frame *frame = top_frame;
    try {
        return invoke_handler(*static_cast<S *>(frame->on_section),
                              static_cast<section_arg_t<S>>(name))
                   ? 1
                   : 0;
    } catch (...) {
        frame->error = std::current_exception();
        return 0;
    }
}

template <class P> int parameter_thunk(char *name, char *value) noexcept {
    handler_frame *frame = top_frame;
    try {
        return invoke_handler(*static_cast<P *>(frame->on_parameter),
                              static_cast<parameter_arg_t<P>>(name),
                              static_cast<parameter_arg_t<P>>(value))
                   ? 1
                   : 0;
    } catch (...) {
        frame->error = std::current_exception();
        return 0;
    }
}

// A plain function is held through a pointer to it; any other callable is
// held where it is.
template <class F> decltype(auto) as_object(F &f) noexcept {
    if constexpr (std::is_function_v<F>)
        return &f;
    else
        return (f);
}

template <class F> void *erase(F &f) noexcept {
    return const_cast<void *>(static_cast<const void *>(std::addressof(f)));
}

template <class S, class P>
bool run(const char *path, S &on_section, P &on_parameter) {
    handler_frame frame{erase(on_section), erase(on_parameter), nullptr,
                        top_frame};
    int result;
    {
        frame_guard guard(&frame);
        result = pm_process(path, &section_thunk<S>, &parameter_thunk<P>);
    }
    if (frame.error)
        std::rethrow_exception(frame.error);
    return result != 0;
}

} // namespace detail

// Parses the file at `path`, calling on_section(name) for each section
// header and on_parameter(name, value) for each parameter, in file order.
// Returns true when the file was opened and read to its end, false when it
// could not be opened, a line was fatally malformed, memory ran out or a
// handler returned false (each reported through the debug log). Rethrows an
// exception thrown by a handler once the parser has stopped.
template <class OnSection, class OnParameter>
bool process(const char *path, OnSection &&on_section,
             OnParameter &&on_parameter) {
    using S = std::remove_reference_t<OnSection>;
    using P = std::remove_reference_t<OnParameter>;
    static_assert(detail::is_section_handler_v<S>,
                  "params::process: on_section must be callable as "
                  "f(std::string_view) or f(const char *) and return bool "
                  "or nothing");
    static_assert(detail::is_parameter_handler_v<P>,
                  "params::process: on_parameter must be callable as "
                  "f(std::string_view, std::string_view) or f(const char *, "
                  "const char *) and return bool or nothing");

    if constexpr (!detail::is_section_handler_v<S> ||
                  !detail::is_parameter_handler_v<P>) {
        // Instantiating the thunks would only add errors after the message.
        return false;
    } else {
        auto &&section = detail::as_object(on_section);
        auto &&parameter = detail::as_object(on_parameter);
        return detail::run(path, section, parameter);
    }
}

template <class OnSection, class OnParameter>
bool process(const std::string &path, OnSection &&on_section,
             OnParameter &&on_parameter) {
    return process(path.c_str(), std::forward<OnSection>(on_section),
                   std::forward<OnParameter>(on_parameter));
}

template <class OnSection, class OnParameter>
bool process(std::string_view path, OnSection &&on_section,
             OnParameter &&on_parameter) {
    const std::string terminated(path);
    return process(terminated.c_str(), std::forward<OnSection>(on_section),
                   std::forward<OnParameter>(on_parameter));
}

} // namespace params

#endif // PARAMS_PARAMS_HPP
