/* SPDX-License-Identifier: MIT */
// Test support: params_lint() run through its C interface, every finding
// kept and written as the params command writes it
// ("FILE:LINE:COL: LEVEL: TEXT [rule]", control bytes escaped), with the
// summary and the files. No test framework.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "params/lint.h"

namespace params_test {

struct LintRun {
    params_lint_status status = PARAMS_LINT_DONE;
    params_lint_summary summary{};
    std::vector<std::string> lines;   // each finding as the command's
    std::vector<std::string> rules;   // each finding's rule
    std::vector<std::string> related; // "FILE:LINE:COL: TEXT", or ""
    std::vector<params_message_code> codes;
    std::vector<std::string> files;
};

// Tab, CR and LF as \t, \r and \n, other control bytes as \xHH.
inline std::string EscapeControls(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        char hex[8];
        if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (u < 0x20 || u == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else
            out += c;
    }
    return out;
}

inline std::string PlaceText(const params_lint_place &p) {
    std::string s = EscapeControls(p.file) + ":";
    if (p.line != 0)
        s += std::to_string(p.line) + ":" + std::to_string(p.column) + ":";
    return s;
}

// One finding as the command's text format writes it.
inline std::string FindingLine(const params_lint_finding &f) {
    return PlaceText(f.where) + " " + params_lint_level_name(f.level) + ": " +
           EscapeControls(std::string(f.text, f.text_length)) + " [" + f.rule +
           "]";
}

inline void KeepFinding(void *user, const params_lint_finding *f) {
    auto *run = static_cast<LintRun *>(user);
    run->lines.push_back(FindingLine(*f));
    run->rules.emplace_back(f->rule);
    run->codes.push_back(f->code);
    run->related.push_back(
        f->has_related ? PlaceText(f->related) + " " + f->related_text : "");
}

inline void KeepFile(void *user, const char *file, size_t) {
    static_cast<LintRun *>(user)->files.emplace_back(file);
}

// Every rule of the table, null-terminated.
inline std::vector<const char *> AllRuleNames() {
    size_t count = 0;
    const params_lint_rule *rules = params_lint_rules(&count);
    std::vector<const char *> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(rules[i].name);
    names.push_back(nullptr);
    return names;
}

// Lints `input` with the rules in `enable` and `disable` changed (null:
// none).
inline LintRun Lint(const params_options &input,
                    const char *const *enable = nullptr,
                    const char *const *disable = nullptr) {
    LintRun run;
    params_lint_options o{};
    o.enable = enable;
    o.disable = disable;
    o.user = &run;
    o.on_finding = KeepFinding;
    o.on_file = KeepFile;
    run.status = params_lint(&input, &o, &run.summary);
    return run;
}

// `text` named `name`, with every rule on.
inline LintRun LintText(const std::string &text, const char *name = "t.conf") {
    params_options input{};
    input.text = text.data();
    input.length = text.size();
    input.name = name;
    const std::vector<const char *> all = AllRuleNames();
    return Lint(input, all.data());
}

} // namespace params_test
