// SPDX-License-Identifier: MIT
#include "lint.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "checks.h"
#include "parse_run.h"
#include "source_text.h"

namespace params_lint {

LintInput LintInput::File(std::string path) {
    LintInput in;
    in.path = std::move(path);
    return in;
}

LintInput LintInput::Bytes(std::string bytes, std::string name) {
    LintInput in;
    in.bytes = std::move(bytes);
    in.name = std::move(name);
    in.is_bytes = true;
    return in;
}

std::size_t LintReport::Count(Severity severity) const {
    return static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(), [&](const Problem &p) {
            return p.severity == severity;
        }));
}

void LintReport::Append(LintReport other) {
    for (Problem &p : other.problems)
        problems.push_back(std::move(p));
    for (std::string &f : other.files)
        if (std::find(files.begin(), files.end(), f) == files.end())
            files.push_back(std::move(f));
}

void AddProblem(std::vector<Problem> *out, std::string_view rule,
                Location where, std::string text,
                std::optional<RelatedLocation> related) {
    const RuleInfo *info = FindRule(rule);
    out->push_back(Problem{
        std::move(where), info != nullptr ? info->severity : Severity::kWarning,
        std::move(text), std::string(rule), std::move(related)});
}

namespace {

bool IsPipeOrDevice(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

// A file is parsed by its path, as the other subcommands parse it (so
// that the library knows it by inode and finds an include of it as a loop,
// and says why it cannot be opened); standard input, a pipe or a device
// can be read only once, so it is read here and parsed from memory, where
// its bytes stay for the checks.
ParseInput PrepareInput(const LintInput &in) {
    ParseInput parse;
    parse.follow_includes = in.follow_includes;
    parse.max_file_size = in.max_file_size;
    if (in.is_bytes) {
        parse.text = in.bytes;
        parse.name = in.name;
        return parse;
    }
    parse.path = in.path;
    const bool is_stdin = in.path == "-";
    if (!is_stdin && !IsPipeOrDevice(in.path))
        return parse;
    // When it cannot be read here, the parse says why.
    if (auto bytes =
            LoadFile(is_stdin ? "/dev/stdin" : in.path, in.max_file_size)) {
        parse.text = std::move(bytes);
        parse.name = is_stdin ? "<stdin>" : in.path;
    }
    return parse;
}

// The bytes of each file of the run, read once each.
class FileBytes {
  public:
    explicit FileBytes(const ParseInput &in)
        : max_file_size_(in.max_file_size) {
        if (in.text)
            texts_.emplace(in.name, SourceText(*in.text));
    }

    const SourceText *Of(const ParsedFile &file) {
        auto it = texts_.find(file.name);
        if (it == texts_.end() && file.opened) {
            if (auto bytes = LoadFile(file.name, max_file_size_))
                it = texts_.emplace(file.name, SourceText(std::move(*bytes)))
                         .first;
        }
        return it != texts_.end() ? &it->second : nullptr;
    }

  private:
    std::size_t max_file_size_;
    std::map<std::string, SourceText> texts_;
};

std::vector<std::string> FilesOf(const ParseRun &run) {
    std::vector<std::string> files;
    for (const ParsedFile &f : run.files)
        if (std::find(files.begin(), files.end(), f.name) == files.end())
            files.push_back(f.name);
    return files;
}

bool HasRule(const std::vector<Problem> &problems, std::string_view rule) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const Problem &p) { return p.rule == rule; });
}

// In file order, each file's by place; a file read twice gives its
// problems twice, and they are kept once.
void Order(const std::vector<std::string> &files,
           std::vector<Problem> *problems) {
    const auto index = [&](const std::string &file) {
        return std::find(files.begin(), files.end(), file) - files.begin();
    };
    std::stable_sort(problems->begin(), problems->end(),
                     [&](const Problem &a, const Problem &b) {
                         return std::make_tuple(index(a.where.file),
                                                a.where.line, a.where.column) <
                                std::make_tuple(index(b.where.file),
                                                b.where.line, b.where.column);
                     });
    const auto same = [](const Problem &a, const Problem &b) {
        return a.where.file == b.where.file && a.where.line == b.where.line &&
               a.where.column == b.where.column && a.rule == b.rule &&
               a.text == b.text;
    };
    problems->erase(std::unique(problems->begin(), problems->end(), same),
                    problems->end());
}

} // namespace

LintReport Lint(const LintInput &in, const RuleSet &rules) {
    const ParseInput parse = PrepareInput(in);
    const ParseRun run = RunParse(parse);

    std::vector<Problem> all;
    CheckMessages(run.messages, &all);
    FileBytes bytes(parse);
    for (const ParsedFile &file : run.files) {
        CheckItems(file, &all);
        if (const SourceText *text = bytes.Of(file)) {
            CheckItemTexts(file, *text, &all);
            CheckBytes(file, *text, &all);
        }
    }
    // Only a file record that cannot be allocated fails without a message.
    if (run.result == PARAMS_OUT_OF_MEMORY && !HasRule(all, rule::kOutOfMemory))
        AddProblem(
            &all, rule::kOutOfMemory,
            Location{run.files.empty() ? parse.name : run.files.front().name, 0,
                     0},
            "memory ran out; the parse stops here");

    LintReport report;
    report.files = FilesOf(run);
    for (Problem &p : all)
        if (rules.IsEnabled(p.rule))
            report.problems.push_back(std::move(p));
    Order(report.files, &report.problems);
    return report;
}

} // namespace params_lint
