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

#include <cstddef>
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

// ---------------------------------------------------------------------------
// params::parse: one parse with its own handlers, input, message level and
// includes, and each item's location when a handler asks for it.
//
//   params::outcome r = params::parse(
//       params::file("server.conf"),
//       [&](const params::section &s) { ... s.name, s.where.line ... },
//       [&](const params::parameter &p) { ... p.name, p.value ... },
//       options);
//   if (!r) std::cerr << params::result_name(r.result) << "\n";
//
// The input is params::file(path) (standard input for "-") or
// params::text(bytes), read in place: the bytes must outlive the call.
// Handlers take the forms params::process takes, or the item with its
// location (const params::section &, const params::parameter &); a handler
// of the item form turns locations on. Views live as process()'s do.
// Messages go to options.on_message when it is set, else to the log. An
// exception from any handler stops the parse and is rethrown from parse().
// A handler may start a further params::parse or params::process.
// ---------------------------------------------------------------------------

// What a parse came to (see params_result in <params/params.h>).
enum class result {
    parsed = PARAMS_PARSED,
    cannot_open = PARAMS_CANNOT_OPEN,
    malformed = PARAMS_MALFORMED,
    out_of_memory = PARAMS_OUT_OF_MEMORY,
    stopped = PARAMS_STOPPED,
    include_refused = PARAMS_INCLUDE_REFUSED
};

inline const char *result_name(result r) noexcept {
    return params_result_name(static_cast<params_result>(r));
}

// Where an item stands (see params_location). Zero when not asked for.
struct location {
    std::string_view file;
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t lines = 0;
    std::size_t value_line = 0;
    std::size_t value_column = 0;
    std::size_t value_offset = 0;
    std::size_t file_id = 0; // the file's number in the call
};

struct section {
    std::string_view name;
    params::location where;
};

struct parameter {
    std::string_view name;
    std::string_view value;
    params::location where;
};

struct message {
    int level = 0;
    std::string_view text; // whole, prefix and final newline included
    std::string_view body; // after the prefix
    std::string_view func;
    std::string_view file;
    std::size_t line = 0; // 0: the file as a whole
    std::size_t column = 0;
    params_message_code code = PARAMS_MSG_UNKNOWN;
    std::string_view subject; // what the text names (see params_message)
    std::string_view detail;
    std::size_t file_id = 0;
    // Where the library raised it, as the log's header names it.
    std::string_view source;
    int source_line = 0;
};

// A file of the parse has been read, or could not be opened (see
// params_file_event).
struct file_event {
    std::string_view file;
    int depth = 0;
    params::result result = params::result::parsed;
    int error = 0;
    params_stop stop{};
    std::size_t file_id = 0;
    std::size_t parent_id = 0;
};

struct outcome {
    params::result result = params::result::parsed;
    int error = 0;        // cannot_open: errno
    std::size_t line = 0; // in the file the call names, or 0
    explicit operator bool() const noexcept {
        return result == params::result::parsed;
    }
};

// The input of a parse.
struct source {
    std::string path;       // a file, when bytes is not used
    std::string_view bytes; // a caller's text
    bool is_text = false;
    std::string name; // the display name; empty for the default
};

inline source file(std::string path, std::string name = {}) {
    return source{std::move(path), {}, false, std::move(name)};
}

inline source text(std::string_view bytes, std::string name = {}) {
    return source{{}, bytes, true, std::move(name)};
}

// The limits and the include name default to <params/defaults.h>; a limit
// of 0 is its default too, SIZE_MAX no limit (see params_options).
struct options {
    bool locations = false;      // also for handlers of the plain forms
    bool own_level = false;      // raise messages up to `level`, not the
    int level = 0;               // process-wide DEBUGLEVEL_CLASS[0]
    bool follow_includes = true; // false: include lines are parameters
    std::string include_name = PARAMS_DEFAULT_INCLUDE_NAME;
    int max_include_depth = PARAMS_DEFAULT_MAX_INCLUDE_DEPTH;
    std::size_t max_includes = PARAMS_DEFAULT_MAX_INCLUDES;
    std::size_t max_include_bytes = PARAMS_DEFAULT_MAX_INCLUDE_BYTES;
    // Of each file read, the named one and each include (not of a text).
    std::size_t max_file_size = PARAMS_DEFAULT_MAX_FILE_SIZE;
    std::function<void(const message &)> on_message;
    std::function<void(const file_event &)> on_file;
};

namespace detail {

template <class S>
constexpr bool takes_section_item_v = is_handler_v<S, const section &>;
template <class P>
constexpr bool takes_parameter_item_v = is_handler_v<P, const parameter &>;

template <class S, class P> struct parse_frame {
    S *on_section;
    P *on_parameter;
    const options *opts;
    std::exception_ptr error;
};

inline location to_location(const params_location *where) noexcept {
    if (where == nullptr)
        return location{};
    return location{where->file,       where->line,         where->column,
                    where->offset,     where->length,       where->lines,
                    where->value_line, where->value_column, where->value_offset,
                    where->file_id};
}

template <class S, class P>
int parse_section_thunk(void *user, char *name,
                        const params_location *where) noexcept {
    auto &frame = *static_cast<parse_frame<S, P> *>(user);
    if (frame.error)
        return 0;
    try {
        if constexpr (takes_section_item_v<S>)
            return invoke_handler(*frame.on_section,
                                  section{name, to_location(where)});
        else
            return invoke_handler(*frame.on_section,
                                  static_cast<section_arg_t<S>>(name));
    } catch (...) {
        frame.error = std::current_exception();
        return 0;
    }
}

template <class S, class P>
int parse_parameter_thunk(void *user, char *name, char *value,
                          const params_location *where) noexcept {
    auto &frame = *static_cast<parse_frame<S, P> *>(user);
    if (frame.error)
        return 0;
    try {
        if constexpr (takes_parameter_item_v<P>)
            return invoke_handler(*frame.on_parameter,
                                  parameter{name, value, to_location(where)});
        else
            return invoke_handler(*frame.on_parameter,
                                  static_cast<parameter_arg_t<P>>(name),
                                  static_cast<parameter_arg_t<P>>(value));
    } catch (...) {
        frame.error = std::current_exception();
        return 0;
    }
}

// A message handler cannot stop the parse itself: its exception is kept,
// and the next item's handler stops it.
template <class S, class P>
void parse_message_thunk(void *user, const params_message *m) noexcept {
    auto &frame = *static_cast<parse_frame<S, P> *>(user);
    if (frame.error)
        return;
    const auto view = [](const char *s) {
        return s != nullptr ? std::string_view(s) : std::string_view();
    };
    try {
        frame.opts->on_message(
            message{m->level, m->text, m->body, m->func, view(m->file), m->line,
                    m->column, m->code, view(m->subject), view(m->detail),
                    m->file_id, view(m->source), m->source_line});
    } catch (...) {
        frame.error = std::current_exception();
    }
}

// As for messages: the next item's handler stops the parse.
template <class S, class P>
void parse_file_thunk(void *user, const params_file_event *e) noexcept {
    auto &frame = *static_cast<parse_frame<S, P> *>(user);
    if (frame.error)
        return;
    try {
        frame.opts->on_file(file_event{
            e->file, e->depth, static_cast<params::result>(e->result), e->error,
            e->stop, e->file_id, e->parent_id});
    } catch (...) {
        frame.error = std::current_exception();
    }
}

template <class S, class P>
outcome run_parse(const source &in, S &on_section, P &on_parameter,
                  const options &opts) {
    parse_frame<S, P> frame{std::addressof(on_section),
                            std::addressof(on_parameter), &opts, nullptr};
    params_options o{};
    o.user = &frame;
    o.on_section = &parse_section_thunk<S, P>;
    o.on_parameter = &parse_parameter_thunk<S, P>;
    if (opts.on_message)
        o.on_message = &parse_message_thunk<S, P>;
    if (opts.on_file)
        o.on_file = &parse_file_thunk<S, P>;
    if (in.is_text) {
        // A null pointer would mean "no text": an empty view still is one.
        o.text = in.bytes.data() != nullptr ? in.bytes.data() : "";
        o.length = in.bytes.size();
    } else {
        o.path = in.path.c_str();
    }
    o.name = in.name.empty() ? nullptr : in.name.c_str();
    o.locations =
        opts.locations || takes_section_item_v<S> || takes_parameter_item_v<P>
            ? 1
            : 0;
    o.own_level = opts.own_level ? 1 : 0;
    o.level = opts.level;
    o.ignore_includes = opts.follow_includes ? 0 : 1;
    o.include_name = opts.include_name.c_str();
    o.max_include_depth = opts.max_include_depth;
    o.max_includes = opts.max_includes;
    o.max_include_bytes = opts.max_include_bytes;
    o.max_file_size = opts.max_file_size;
    params_status status{};
    params_parse(&o, &status);
    if (frame.error)
        std::rethrow_exception(frame.error);
    return outcome{static_cast<params::result>(status.result), status.error,
                   status.line};
}

} // namespace detail

// Parses `in`, calling on_section and on_parameter for each item in file
// order (see the comment above).
template <class OnSection, class OnParameter>
outcome parse(const source &in, OnSection &&on_section,
              OnParameter &&on_parameter, const options &opts = {}) {
    using S = std::remove_reference_t<OnSection>;
    using P = std::remove_reference_t<OnParameter>;
    constexpr bool section_ok =
        detail::takes_section_item_v<S> || detail::is_section_handler_v<S>;
    constexpr bool parameter_ok =
        detail::takes_parameter_item_v<P> || detail::is_parameter_handler_v<P>;
    static_assert(section_ok,
                  "params::parse: on_section must be callable as "
                  "f(const params::section &), f(std::string_view) or "
                  "f(const char *) and return bool or nothing");
    static_assert(parameter_ok,
                  "params::parse: on_parameter must be callable as "
                  "f(const params::parameter &), f(std::string_view, "
                  "std::string_view) or f(const char *, const char *) and "
                  "return bool or nothing");
    if constexpr (!section_ok || !parameter_ok) {
        return outcome{};
    } else {
        auto &&section_handler = detail::as_object(on_section);
        auto &&parameter_handler = detail::as_object(on_parameter);
        return detail::run_parse(in, section_handler, parameter_handler, opts);
    }
}

} // namespace params

#endif // PARAMS_PARAMS_HPP
