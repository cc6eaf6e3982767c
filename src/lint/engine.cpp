// SPDX-License-Identifier: MIT
#include "lint/engine.h"
#include "params/defaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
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
    std::string path; // when read by path
    // Its bytes, when in memory: the caller's, or those read here.
    std::optional<std::string_view> text;
    std::optional<std::string> read;
    std::string given_name; // the caller's display name, if any
    std::string name;       // its display name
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
        in.text = std::string_view(o.text, o.length);
        in.name = !in.given_name.empty() ? in.given_name : "<text>";
        return in;
    }
    in.path = o.path != nullptr ? o.path : "";
    const bool is_stdin = in.path == "-";
    in.name = !in.given_name.empty() ? in.given_name
              : is_stdin             ? "<stdin>"
                                     : in.path;
    // When it cannot be read here, the parse says why.
    if (is_stdin || IsPipeOrDevice(in.path.c_str())) {
        in.read =
            LoadFile(is_stdin ? "/dev/stdin" : in.path, in.parse.max_file_size);
        if (in.read)
            in.text = std::string_view(*in.read);
    }
    return in;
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

// The bytes of a reading of a file, for its checks.
std::optional<SourceText> BytesOf(const Input &in, const recorded_file &f) {
    if (f.id == 0 && in.text)
        return SourceText(*in.text);
    return SourceText::Load(f.id == 0 ? in.path : f.name,
                            in.parse.max_file_size);
}

// params::record_each, with each event handed to `events` as well, after
// the recording has copied it.
template <class Visit>
outcome RecordEachTelling(const source &in, Visit &&visit, options opts,
                          const params_options *events) {
    recording out;
    detail::recorder r(out, std::forward<Visit>(visit));
    opts.locations = true;
    opts.on_message = [&](const message &m) {
        r.message(m);
        TellMessage(events, m);
    };
    opts.on_file = [&](const file_event &e) {
        r.file_end(e);
        TellFile(events, e);
    };
    return parse(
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
}

// What the checks found in one reading of a file, each check's apart, so
// that findings at one place keep the order of the checks.
struct FileFindings {
    ItemFindings items;
    Findings texts;
    Findings bytes;
};

// One reading of a file while its parse runs: its item checks, and its
// bytes once a check needs them.
struct OpenFile {
    ItemChecks items;
    std::optional<SourceText> text;
    bool loaded = false;

    const SourceText *Text(const Input &in, const recorded_file &f) {
        if (!loaded) {
            loaded = true;
            text = BytesOf(in, f);
        }
        return text ? &*text : nullptr;
    }
};

// The checks, run on each event as the parse hands it over: what a lint
// keeps while it runs is each open file's bytes and the names and places
// its checks need, never the items.
class Checker {
  public:
    explicit Checker(const Input &in) : in_(in) {}

    void operator()(const recording &r, const record_event &e) {
        NoteFiles(r);
        switch (e.what) {
        case record_event::kind::message:
            if (auto f = FindingOf(ViewOf(r.messages[e.index], r)))
                messages_.push_back(std::move(*f));
            break;
        case record_event::kind::item:
            Item(r, r.items[e.index]);
            break;
        case record_event::kind::file_end:
            End(r, e.index);
            break;
        }
    }

    // Every finding: the messages' first, then each reading's in the order
    // of the checks.
    Findings All() {
        Findings all = std::move(messages_);
        for (FileFindings &f : found_)
            for (Findings *part : {&f.items.sections, &f.items.names,
                                   &f.items.before_header, &f.texts, &f.bytes})
                for (Finding &one : *part)
                    all.push_back(std::move(one));
        return all;
    }

    std::vector<FileSeen> Files() { return std::move(files_); }

  private:
    void NoteFiles(const recording &r) {
        for (; known_ < r.files.size(); ++known_) {
            const recorded_file &f = r.files[known_];
            if (std::none_of(
                    files_.begin(), files_.end(),
                    [&](const FileSeen &s) { return s.name == f.name; }))
                files_.push_back(FileSeen{f.name, f.id});
        }
        if (found_.size() < r.files.size())
            found_.resize(r.files.size());
    }

    void Item(const recording &r, const recorded_item &item) {
        if (item.kind == item_kind::section)
            ++headers_;
        const std::size_t id = item.where.file;
        OpenFile &file = open_[id];
        const FileView view{r, id};
        file.items.Check(view, item, headers_, &found_[id].items);
        if (const SourceText *text = file.Text(in_, r.files[id]))
            CheckItemText(view, item, *text, &found_[id].texts);
    }

    void End(const recording &r, std::size_t id) {
        OpenFile &file = open_[id];
        const FileView view{r, id};
        file.items.Finish(view, &found_[id].items);
        // A file with no items is read now, if it could be opened.
        const SourceText *text = file.loaded || r.files[id].opened()
                                     ? file.Text(in_, r.files[id])
                                     : nullptr;
        if (text != nullptr)
            CheckBytes(view, *text, &found_[id].bytes);
        open_.erase(id);
    }

    const Input &in_;
    std::map<std::size_t, OpenFile> open_; // by number, while read
    std::vector<FileFindings> found_;      // by number
    Findings messages_;
    std::vector<FileSeen> files_; // each display name once, in order met
    std::size_t known_ = 0;       // files noted so far
    std::size_t headers_ = 0;     // section headers delivered so far
};

} // namespace

LintRun Lint(const params_options &input, const RuleSet &rules,
             const params_options *events) {
    const Input in = PrepareInput(input);
    Checker checker(in);
    const outcome parsed =
        RecordEachTelling(SourceOf(in), std::ref(checker), in.parse, events);

    Findings all = checker.All();
    LintRun run;
    run.files = checker.Files();
    // Only a file record that cannot be allocated fails without a message.
    if (parsed.result == result::out_of_memory &&
        !HasRule(all, RuleId::kOutOfMemory))
        Add(&all, RuleId::kOutOfMemory,
            Place{run.files.empty() ? in.name : run.files.front().name, 0, 0,
                  0},
            "memory ran out; the parse stops here");

    run.result = static_cast<params_result>(parsed.result);
    for (Finding &f : all)
        if (rules.Has(f.rule))
            run.findings.push_back(std::move(f));
    Order(run.files, &run.findings);
    return run;
}

} // namespace lint_engine
} // namespace params
