// SPDX-License-Identifier: MIT
#include "lint/engine.h"
#include "params/defaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "lint/event_tee.h"
#include "params/record.hpp"

namespace params {
namespace lint_engine {

void Add(Findings *out, RuleId rule, Place where, std::string text,
         std::optional<Related> related) {
    Finding f;
    f.rule = rule;
    f.level = RuleOf(rule).level;
    f.where = std::move(where);
    f.text = std::move(text);
    f.related = std::move(related);
    out->push_back(std::move(f));
}

namespace {

// What one lint parses: the file it names by path, or its bytes when they
// are in memory, and the options for params::record.
struct Input {
    options parse = record_options();
    std::string path;                // when read by path
    std::optional<std::string> text; // its bytes, when in memory
    std::string given_name;          // the caller's display name, if any
    std::string name;                // its display name
};

source SourceOf(const Input &in) {
    return in.text ? text(*in.text, in.name) : file(in.path, in.given_name);
}

bool IsPipeOrDevice(const char *path) {
    struct stat st;
    return ::stat(path, &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

// The options of the parse: the input's includes and limits; every message
// at levels 0 and 1 kept, whatever the process-wide level (progress, at
// level 3, tells nothing a lint can use).
options ParseOptionsOf(const params_options &o) {
    options parse = record_options();
    parse.follow_includes = o.ignore_includes == 0;
    /* The parse's default, for the bytes the checks read as well. */
    parse.max_file_size =
        o.max_file_size != 0 ? o.max_file_size : PARAMS_DEFAULT_MAX_FILE_SIZE;
    if (o.include_name != nullptr)
        parse.include_name = o.include_name;
    parse.max_include_depth = o.max_include_depth;
    parse.max_includes = o.max_includes;
    parse.max_include_bytes = o.max_include_bytes;
    return parse;
}

// A file is parsed by its path, as any reader parses it (so that the
// library knows it by inode and finds an include of it as a loop, and says
// why it cannot be opened); standard input, a pipe or a device can be
// read only once, so it is read here and parsed from memory, where its
// bytes stay for the checks.
Input PrepareInput(const params_options &o) {
    Input in;
    in.parse = ParseOptionsOf(o);
    in.given_name = o.name != nullptr ? o.name : "";
    if (o.text != nullptr) {
        in.text = std::string(o.text, o.length);
        in.name = !in.given_name.empty() ? in.given_name : "<text>";
        return in;
    }
    in.path = o.path != nullptr ? o.path : "";
    const bool is_stdin = in.path == "-";
    in.name = !in.given_name.empty() ? in.given_name
              : is_stdin             ? "<stdin>"
                                     : in.path;
    // When it cannot be read here, the parse says why.
    if (is_stdin || IsPipeOrDevice(in.path.c_str()))
        in.text =
            LoadFile(is_stdin ? "/dev/stdin" : in.path, in.parse.max_file_size);
    return in;
}

// The bytes of each reading of a file, loaded when its checks need them.
std::optional<SourceText> BytesOf(const Input &in, const recorded_file &f) {
    if (f.id == 0 && in.text)
        return SourceText(*in.text);
    if (!f.opened())
        return std::nullopt;
    if (auto bytes =
            LoadFile(f.id == 0 ? in.path : f.name, in.parse.max_file_size))
        return SourceText(std::move(*bytes));
    return std::nullopt;
}

// params::record, with each event handed to `events` as well, after the
// recording has copied it.
recording RecordTelling(const source &in, options opts,
                        const params_options *events) {
    recording out;
    detail::recorder r(out);
    opts.locations = true;
    opts.on_message = [&](const message &m) {
        r.message(m);
        TellMessage(events, m);
    };
    opts.on_file = [&](const file_event &e) {
        r.file_end(e);
        TellFile(events, e);
    };
    out.outcome = parse(
        in,
        [&](const section &s) {
            r.section(s);
            TellSection(events, s);
        },
        [&](const parameter &p) {
            r.parameter(p);
            TellParameter(events, p);
        },
        opts);
    return out;
}

std::vector<FileSeen> FilesOf(const recording &r) {
    std::vector<FileSeen> files;
    for (const recorded_file &f : r.files)
        if (std::none_of(files.begin(), files.end(),
                         [&](const FileSeen &s) { return s.name == f.name; }))
            files.push_back(FileSeen{f.name, f.id});
    return files;
}

MessageView ViewOf(const recorded_message &m, const recording &r) {
    MessageView v;
    v.code = m.code;
    v.level = m.level;
    v.body = m.body;
    v.subject = m.subject;
    v.detail = m.detail;
    v.where = Place{r.file_of(m.where).name, m.where.file, m.where.line,
                    m.where.column};
    return v;
}

void CheckMessages(const recording &r, Findings *out) {
    for (const recorded_message &m : r.messages)
        if (auto f = FindingOf(ViewOf(m, r)))
            out->push_back(std::move(*f));
}

void CheckFiles(const Input &in, const recording &r, Findings *out) {
    std::vector<std::vector<std::reference_wrapper<const recorded_item>>> items(
        r.files.size());
    for (const recorded_item &item : r.items)
        items.at(item.where.file).emplace_back(item);
    for (const recorded_file &f : r.files) {
        const FileView file{r, f, std::move(items[f.id])};
        CheckItems(file, out);
        if (const auto text = BytesOf(in, f)) {
            CheckItemTexts(file, *text, out);
            CheckBytes(file, *text, out);
        }
    }
}

bool HasRule(const Findings &findings, RuleId rule) {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding &f) { return f.rule == rule; });
}

// In file order, each file's by place; a file read twice gives its
// findings twice, and they are kept once.
void Order(const std::vector<FileSeen> &files, Findings *findings) {
    const auto index = [&](const std::string &file) {
        return std::find_if(files.begin(), files.end(),
                            [&](const FileSeen &f) { return f.name == file; }) -
               files.begin();
    };
    std::stable_sort(findings->begin(), findings->end(),
                     [&](const Finding &a, const Finding &b) {
                         return std::make_tuple(index(a.where.file),
                                                a.where.line, a.where.column) <
                                std::make_tuple(index(b.where.file),
                                                b.where.line, b.where.column);
                     });
    const auto same = [](const Finding &a, const Finding &b) {
        return a.where.file == b.where.file && a.where.line == b.where.line &&
               a.where.column == b.where.column && a.rule == b.rule &&
               a.text == b.text;
    };
    findings->erase(std::unique(findings->begin(), findings->end(), same),
                    findings->end());
}

} // namespace

LintRun Lint(const params_options &input, const RuleSet &rules,
             const params_options *events) {
    const Input in = PrepareInput(input);
    const recording r = RecordTelling(SourceOf(in), in.parse, events);

    Findings all;
    CheckMessages(r, &all);
    CheckFiles(in, r, &all);
    // Only a file record that cannot be allocated fails without a message.
    if (r.outcome.result == result::out_of_memory &&
        !HasRule(all, RuleId::kOutOfMemory))
        Add(&all, RuleId::kOutOfMemory,
            Place{r.files.empty() ? in.name : r.files.front().name, 0, 0, 0},
            "memory ran out; the parse stops here");

    LintRun run;
    run.files = FilesOf(r);
    run.result = static_cast<params_result>(r.outcome.result);
    for (Finding &f : all)
        if (rules.Has(f.rule))
            run.findings.push_back(std::move(f));
    Order(run.files, &run.findings);
    return run;
}

} // namespace lint_engine
} // namespace params
