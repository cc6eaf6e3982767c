// SPDX-License-Identifier: MIT
// The C calls of the lint (params/lint.h) over the engine: the rule lists
// checked, the findings handed out one by one, and nothing thrown past the
// boundary.
#include <new>
#include <string>

#include "lint/checks.h"
#include "lint/engine.h"
#include "params/lint.h"

namespace params {
namespace lint_engine {

namespace {

params_lint_place CPlace(const Place &p) {
    return params_lint_place{p.file.c_str(), p.file_id, p.line, p.column};
}

params_lint_finding CFinding(const Finding &f) {
    params_lint_finding c{};
    c.rule = RuleOf(f.rule).name;
    c.level = f.level;
    c.code = f.code;
    c.where = CPlace(f.where);
    c.text = f.text.c_str();
    c.text_length = f.text.size();
    if (f.related) {
        c.has_related = 1;
        c.related = CPlace(f.related->where);
        c.related_text = f.related->text.c_str();
    }
    return c;
}

// Applies a null-terminated list of rule names; the first that names no
// rule, or null.
const char *Apply(const char *const *names, bool on, RuleSet *rules) {
    for (; names != nullptr && *names != nullptr; ++names) {
        RuleId id;
        if (!FindRule(*names, &id))
            return *names;
        rules->Set(id, on);
    }
    return nullptr;
}

std::string_view View(const char *s) {
    return s != nullptr ? std::string_view(s) : std::string_view();
}

params_lint_status Run(const params_options &input,
                       const params_lint_options &lint,
                       const params_options *events,
                       params_lint_summary *summary) {
    RuleSet rules;
    summary->unknown_rule = Apply(lint.enable, true, &rules);
    if (summary->unknown_rule == nullptr)
        summary->unknown_rule = Apply(lint.disable, false, &rules);
    if (summary->unknown_rule != nullptr)
        return PARAMS_LINT_UNKNOWN_RULE;

    LintRun run = Lint(input, rules, events);
    summary->result = run.result;
    summary->files = run.files.size();
    if (lint.on_file != nullptr)
        for (const FileSeen &f : run.files)
            lint.on_file(lint.user, f.name.c_str(), f.id);
    for (Finding &f : run.findings) {
        ++(f.level == PARAMS_LINT_ERROR ? summary->errors : summary->warnings);
        if (lint.on_finding != nullptr) {
            const params_lint_finding c = CFinding(f);
            lint.on_finding(lint.user, &c);
        }
        // Handed out: its handler keeps what it needs, and a lint of many
        // findings holds them once.
        f = Finding{};
    }
    return PARAMS_LINT_DONE;
}

} // namespace

} // namespace lint_engine
} // namespace params

namespace engine = params::lint_engine;

extern "C" params_lint_status params_lint(const params_options *input,
                                          const params_lint_options *lint,
                                          params_lint_summary *summary) {
    return params_lint_observed(input, lint, nullptr, summary);
}

extern "C" params_lint_status params_lint_observed(
    const params_options *input, const params_lint_options *lint,
    const params_options *events, params_lint_summary *summary) {
    params_lint_summary ignored;
    params_lint_summary *out = summary != nullptr ? summary : &ignored;
    *out = params_lint_summary{};
    if (input == nullptr)
        return PARAMS_LINT_BAD_ARGUMENT;
    const params_lint_options defaults{};
    try {
        return engine::Run(*input, lint != nullptr ? *lint : defaults, events,
                           out);
    } catch (...) {
        // Only memory runs out in the engine; the parse has returned by
        // then, and what was handed out stays handed out.
        return PARAMS_LINT_OUT_OF_MEMORY;
    }
}

extern "C" int params_lint_message(const params_message *message, void *user,
                                   params_lint_handler handler) {
    if (message == nullptr)
        return 0;
    try {
        engine::MessageView m;
        m.code = message->code;
        m.level = message->level;
        m.body = engine::View(message->body);
        m.subject = engine::View(message->subject);
        m.detail = engine::View(message->detail);
        m.where =
            engine::Place{message->file != nullptr ? message->file : "",
                          message->file_id, message->line, message->column};
        const auto finding = engine::FindingOf(m);
        if (!finding)
            return 0;
        const params_lint_finding c = engine::CFinding(*finding);
        if (handler != nullptr)
            handler(user, &c);
        return 1;
    } catch (...) {
        return -1;
    }
}
