// SPDX-License-Identifier: MIT
// params::lint: the lint of <params/lint.h> for C++, its findings as
// values.
//
//   params_options input{};
//   input.path = "smb.conf";
//   input.follow_includes = 1;
//   const params::lint_report report = params::lint(input);
//   for (const params::lint_finding &f : report.findings)
//       std::cout << f.where.file << ':' << f.where.line << ": " << f.text
//                 << " [" << f.rule << "]\n";
//
// Header-only over the C calls, so that the library's interface stays the
// C one (one ABI, the symbols that the Debian package lists) whatever C++
// compiler or standard library the caller uses.
//
// Errors: a rule name that names no rule throws params::lint_unknown_rule
// (its rule() says which); memory running out throws std::bad_alloc.
#ifndef PARAMS_LINT_HPP
#define PARAMS_LINT_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "<params/lint.hpp> needs C++17 (e.g. -std=c++17)"
#endif

#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "params/lint.h"
#include "params/record.hpp"

namespace params {

enum class lint_level {
    error = PARAMS_LINT_ERROR,
    warning = PARAMS_LINT_WARNING
};

struct lint_place {
    std::string file;
    std::size_t file_id = 0;
    std::size_t line = 0; // 0: the file as a whole
    std::size_t column = 0;
};

struct lint_related {
    lint_place where;
    std::string text;
};

struct lint_finding {
    std::string rule;
    lint_level level = lint_level::warning;
    params_message_code code = PARAMS_MSG_UNKNOWN;
    lint_place where;
    std::string text;
    std::optional<lint_related> related;
};

struct lint_report {
    std::vector<lint_finding> findings; // in file order
    std::vector<std::string> files;     // read or tried, each name once
    std::size_t errors = 0;
    std::size_t warnings = 0;
    params::result result = params::result::parsed; // the parse's
};

// Rules to turn on and off, by name; `disable` after `enable`.
struct lint_rules {
    std::vector<std::string> enable;
    std::vector<std::string> disable;
};

class lint_unknown_rule : public std::invalid_argument {
  public:
    explicit lint_unknown_rule(const std::string &rule)
        : std::invalid_argument("unknown lint rule \"" + rule + "\""),
          rule_(rule) {}
    const std::string &rule() const noexcept { return rule_; }

  private:
    std::string rule_;
};

namespace detail {

inline lint_place to_lint_place(const params_lint_place &p) {
    return lint_place{p.file != nullptr ? p.file : "", p.file_id, p.line,
                      p.column};
}

inline lint_finding to_lint_finding(const params_lint_finding &f) {
    lint_finding out;
    out.rule = f.rule;
    out.level = static_cast<lint_level>(f.level);
    out.code = f.code;
    out.where = to_lint_place(f.where);
    out.text.assign(f.text, f.text_length);
    if (f.has_related)
        out.related =
            lint_related{to_lint_place(f.related),
                         f.related_text != nullptr ? f.related_text : ""};
    return out;
}

// What the C handlers fill; the first exception is kept for after the
// call, since none may pass through the library.
struct lint_collector {
    lint_report *report;
    std::vector<lint_finding> *findings;
    std::exception_ptr error;

    static void on_finding(void *user, const params_lint_finding *f) noexcept {
        auto *self = static_cast<lint_collector *>(user);
        if (self->error)
            return;
        try {
            self->findings->push_back(to_lint_finding(*f));
        } catch (...) {
            self->error = std::current_exception();
        }
    }

    static void on_file(void *user, const char *file, std::size_t) noexcept {
        auto *self = static_cast<lint_collector *>(user);
        if (self->error || self->report == nullptr)
            return;
        try {
            self->report->files.emplace_back(file);
        } catch (...) {
            self->error = std::current_exception();
        }
    }
};

inline std::vector<const char *>
to_name_list(const std::vector<std::string> &v) {
    std::vector<const char *> out;
    out.reserve(v.size() + 1);
    for (const std::string &s : v)
        out.push_back(s.c_str());
    out.push_back(nullptr);
    return out;
}

// The lint's parse kept as params::record keeps one, from the events that
// params_lint_observed() hands over; the first exception is kept for after
// the call.
struct lint_recorder {
    recording *out;
    detail::recorder keep;
    std::exception_ptr error;

    explicit lint_recorder(recording *r) : out(r), keep(*r) {}
    lint_recorder(recording *r, recorder::visitor visit)
        : out(r), keep(*r, std::move(visit)) {}

    template <class F> static int guarded(void *user, F &&f) noexcept {
        auto *self = static_cast<lint_recorder *>(user);
        if (self->error)
            return 1;
        try {
            f(*self);
        } catch (...) {
            self->error = std::current_exception();
        }
        return 1;
    }
    static int on_section(void *user, char *name,
                          const params_location *where) noexcept {
        return guarded(user, [&](lint_recorder &self) {
            self.keep.section(section{name, to_location(where)});
        });
    }
    static int on_parameter(void *user, char *name, char *value,
                            const params_location *where) noexcept {
        return guarded(user, [&](lint_recorder &self) {
            self.keep.parameter(parameter{name, value, to_location(where)});
        });
    }
    static void on_message(void *user, const params_message *m) noexcept {
        const auto view = [](const char *s) {
            return s != nullptr ? std::string_view(s) : std::string_view();
        };
        guarded(user, [&](lint_recorder &self) {
            self.keep.message(message{
                m->level, m->text, m->body, m->func, view(m->file), m->line,
                m->column, m->code, view(m->subject), view(m->detail),
                m->file_id, view(m->source), m->source_line});
        });
    }
    static void on_file(void *user, const params_file_event *e) noexcept {
        guarded(user, [&](lint_recorder &self) {
            self.keep.file_end(file_event{
                e->file, e->depth, static_cast<params::result>(e->result),
                e->error, e->stop, e->file_id, e->parent_id});
        });
    }
};

// The lint, the events of its parse going to the handlers of `events`
// (none when null); an exception the handlers kept (`kept`, when set) is
// rethrown as soon as the lint's own.
inline lint_report lint_observed(const params_options &input,
                                 const lint_rules &rules,
                                 const params_options *events,
                                 const std::exception_ptr *kept = nullptr) {
    lint_report report;
    lint_collector collect{&report, &report.findings, nullptr};
    const std::vector<const char *> enable = to_name_list(rules.enable);
    const std::vector<const char *> disable = to_name_list(rules.disable);
    params_lint_options o{};
    o.enable = enable.data();
    o.disable = disable.data();
    o.user = &collect;
    o.on_finding = &lint_collector::on_finding;
    o.on_file = &lint_collector::on_file;
    params_lint_summary summary{};
    const params_lint_status status =
        params_lint_observed(&input, &o, events, &summary);
    if (collect.error)
        std::rethrow_exception(collect.error);
    if (kept != nullptr && *kept)
        std::rethrow_exception(*kept);
    if (status == PARAMS_LINT_UNKNOWN_RULE)
        throw lint_unknown_rule(summary.unknown_rule);
    if (status != PARAMS_LINT_DONE)
        throw std::bad_alloc();
    report.errors = summary.errors;
    report.warnings = summary.warnings;
    report.result = static_cast<params::result>(summary.result);
    return report;
}

// The lint, the events of its parse going to `keep`.
inline lint_report lint_keeping(const params_options &input,
                                const lint_rules &rules, lint_recorder &keep) {
    params_options events{};
    events.user = &keep;
    events.on_section = &lint_recorder::on_section;
    events.on_parameter = &lint_recorder::on_parameter;
    events.on_message = &lint_recorder::on_message;
    events.on_file = &lint_recorder::on_file;
    return lint_observed(input, rules, &events, &keep.error);
}

} // namespace detail

// Lints the input that `input` describes as params_lint() does; with
// `parse`, that parse is kept there too, as params::record(input) would
// keep it at the lint's message level (errors and skipped lines), so that
// the input is read once for both; of its outcome only the result is set
// (the summary's).
inline lint_report lint(const params_options &input, const lint_rules &rules,
                        recording *parse) {
    if (parse == nullptr)
        return detail::lint_observed(input, rules, nullptr);
    *parse = recording{};
    detail::lint_recorder keep(parse);
    lint_report report = detail::lint_keeping(input, rules, keep);
    parse->outcome = outcome{report.result, 0, 0};
    return report;
}

// The same, the parse handed to `visit(const recording &, const
// record_event &)` event by event as params::record_each hands it over,
// for a reader that need not keep it all (a schema_validation). An
// exception from `visit` ends the visits and is rethrown once the lint is
// done.
template <class Visit, class = std::enable_if_t<std::is_invocable_v<
                           Visit &, const recording &, const record_event &>>>
lint_report lint(const params_options &input, const lint_rules &rules,
                 Visit &&visit) {
    recording parse;
    detail::lint_recorder keep(&parse, std::forward<Visit>(visit));
    return detail::lint_keeping(input, rules, keep);
}

// The same, the parse's events going to the handlers of `events` (its
// user, on_section, on_parameter, on_message and on_file) as
// params_lint_observed() hands them over: the C events themselves, for a
// reader that takes them as they are (a schema_validation's handlers()).
inline lint_report lint(const params_options &input, const lint_rules &rules,
                        const params_options &events) {
    return detail::lint_observed(input, rules, &events);
}

inline lint_report lint(const params_options &input,
                        const lint_rules &rules = {}) {
    return lint(input, rules, nullptr);
}

// One parser message as the finding the lint makes of it (rule, level,
// text, place), or nothing for a message that is no problem.
inline std::optional<lint_finding> lint_message(const params_message &m) {
    std::vector<lint_finding> found;
    detail::lint_collector collect{nullptr, &found, nullptr};
    const int made =
        params_lint_message(&m, &collect, &detail::lint_collector::on_finding);
    if (collect.error)
        std::rethrow_exception(collect.error);
    if (made < 0)
        throw std::bad_alloc();
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// The same for a message that params::record kept, with its recording
// (which names its file).
inline std::optional<lint_finding> lint_message(const recorded_message &m,
                                                const recording &r) {
    params_message c{};
    c.level = m.level;
    c.text = m.text.c_str();
    c.body = m.body.c_str();
    c.func = m.func.c_str();
    c.file = r.file_of(m.where).name.c_str();
    c.line = m.where.line;
    c.column = m.where.column;
    c.code = m.code;
    c.subject = m.subject.c_str();
    c.detail = m.detail.c_str();
    c.file_id = m.where.file;
    return lint_message(c);
}

} // namespace params

#endif // PARAMS_LINT_HPP
