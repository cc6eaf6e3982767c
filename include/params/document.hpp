// SPDX-License-Identifier: MIT
// params::document: a whole file read into memory, for looking values up by
// section and name and reading them as numbers, booleans or lists.
//
//   #include <params/document.hpp>
//
//   const params::document doc = params::document::load("server.conf");
//   std::optional<int> n = doc.get<int>("global", "max connections");
//   bool guests = doc.get_or<bool>("public", "guest ok", false);
//
// Loading records a parse (params::record) and keeps what it delivered:
// the sections in file order (a repeated header is a further block), each
// with its parameters in the order the parser hands them over, each with
// its value, file and line. A file that does not parse to its end throws
// params::parse_error; a value that cannot be read as the type asked for
// throws params::conversion_error. Both say the file and line. The rules
// for each type are beside their conversion below and in docs/document.md.
#ifndef PARAMS_DOCUMENT_HPP
#define PARAMS_DOCUMENT_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "<params/document.hpp> needs C++17 (e.g. -std=c++17)"
#endif

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "params/convert.hpp"
#include "params/params.hpp"
#include "params/record.hpp"

namespace params {

// One parameter as the parser delivered it, and where it stands.
struct setting {
    std::string name;
    std::string value;
    std::string file;
    std::size_t line = 0;
};

// One section header and the parameters that follow it until the next
// header (those of included files too). The block named "" holds the
// parameters before any header; its file is the loaded one, its line 0.
struct section_block {
    std::string name;
    std::string file;
    std::size_t line = 0;
    std::vector<setting> settings;
};

// A message the parse raised (the body, without the function prefix), with
// its code (see docs/messages.md).
struct document_message {
    params_message_code code = PARAMS_MSG_UNKNOWN;
    int level = 0;
    std::string text;
    std::string file;
    std::size_t line = 0; // 0: the file as a whole
};

// The file could not be opened or did not parse to its end. what() reads
// "FILE:LINE: TEXT" ("FILE: TEXT" for a file that could not be opened).
class parse_error : public std::runtime_error {
  public:
    parse_error(params::result result, int error, std::string file,
                std::size_t line, const std::string &what)
        : std::runtime_error(what), result_(result), error_(error),
          file_(std::move(file)), line_(line) {}
    params::result result() const noexcept { return result_; }
    int error() const noexcept { return error_; } // errno for cannot_open
    const std::string &file() const noexcept { return file_; }
    std::size_t line() const noexcept { return line_; }

  private:
    params::result result_;
    int error_;
    std::string file_;
    std::size_t line_;
};

enum class name_match { exact, ignore_case };

struct load_options {
    // As params::options: includes followed, the defaults of
    // <params/defaults.h> (a max_file_size of 0 too; SIZE_MAX: no limit).
    bool follow_includes = true;
    std::string include_name = PARAMS_DEFAULT_INCLUDE_NAME;
    std::size_t max_file_size = PARAMS_DEFAULT_MAX_FILE_SIZE;
    // How get(), find(), all(), names() and sections() compare names.
    name_match match = name_match::exact;
    // Messages up to this level are kept in messages() (0 errors, 1 skipped
    // lines, 3 progress); none of them reaches the debug log.
    int message_level = 1;
    // The display name of load_text()'s input (default "<text>").
    std::string name;
};

namespace detail {

constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// A name asked for, as the parser would have delivered it: runs of blanks
// one space, none at either end.
inline std::string fold_blanks(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (!is_blank(c))
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

inline bool same_name(std::string_view folded, std::string_view stored,
                      name_match match) noexcept {
    return match == name_match::exact ? folded == stored
                                      : equals_ignoring_case(folded, stored);
}

// The first error message with a line says best where the parse stopped
// (an included file's own line, not the include's).
inline const document_message *
first_located_error(const std::vector<document_message> &messages) {
    for (const document_message &m : messages)
        if (m.level == 0 && m.line != 0)
            return &m;
    return nullptr;
}

// A message's text on one line: its continuation lines joined by a space.
inline std::string one_line(std::string_view text) {
    std::string out;
    bool joining = false;
    for (char c : text) {
        if (c == '\n') {
            joining = true;
        } else if (!(joining && is_blank(c))) {
            if (joining)
                out += ' ';
            joining = false;
            out += c;
        }
    }
    return out;
}

inline parse_error make_parse_error(const outcome &r, const std::string &file,
                                    const std::vector<document_message> &m) {
    // Line 0: the file the call names could not be opened, not an include.
    if (r.result == result::cannot_open && r.line == 0) {
        const std::string why = std::generic_category().message(r.error);
        return parse_error(r.result, r.error, file, 0,
                           file + ": cannot open: " + why);
    }
    if (const document_message *at = first_located_error(m))
        return parse_error(r.result, r.error, at->file, at->line,
                           at->file + ':' + std::to_string(at->line) + ": " +
                               one_line(at->text));
    return parse_error(r.result, r.error, file, r.line,
                       file + ':' + std::to_string(r.line) + ": " +
                           result_name(r.result));
}

inline std::string without_final_newline(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace detail

// The setting's value as T, by the rules in convert.hpp; throws
// conversion_error with the setting's file, line and name.
template <class T> T convert(const setting &s) {
    return convert_text<T>(s.value, s.name, s.file, s.line);
}

class document {
  public:
    // Reads the file at `path` ("-": standard input).
    static document load(const std::string &path,
                         const load_options &options = {}) {
        return read(params::file(path), path, options);
    }

    // Reads `text` (copied into the document as it is read).
    static document load_text(std::string_view text,
                              const load_options &options = {}) {
        const std::string name = options.name.empty() ? "<text>" : options.name;
        return read(params::text(text, name), name, options);
    }

    // Every block in file order, repeated headers kept.
    const std::vector<section_block> &blocks() const noexcept {
        return blocks_;
    }
    const std::vector<document_message> &messages() const noexcept {
        return messages_;
    }

    // The section names, each once, in the order they first appear ("" first
    // when parameters come before any header).
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        for (const section_block &b : blocks_)
            add_once(out, b.name);
        return out;
    }

    // The parameter names of a section, each once, in the order they first
    // appear in it.
    std::vector<std::string> names(std::string_view section) const {
        std::vector<std::string> out;
        for_each_in(section, [&](const setting &s) { add_once(out, s.name); });
        return out;
    }

    // The name's last occurrence in the section (over all its blocks), or
    // null.
    const setting *find(std::string_view section, std::string_view name) const {
        const std::string want = detail::fold_blanks(name);
        const setting *last = nullptr;
        for_each_in(section, [&](const setting &s) {
            if (detail::same_name(want, s.name, match_))
                last = &s;
        });
        return last;
    }

    // Every occurrence of the name in the section, in file order.
    std::vector<setting> all(std::string_view section,
                             std::string_view name) const {
        const std::string want = detail::fold_blanks(name);
        std::vector<setting> out;
        for_each_in(section, [&](const setting &s) {
            if (detail::same_name(want, s.name, match_))
                out.push_back(s);
        });
        return out;
    }

    // The last occurrence's value as T (see convert.hpp), or nullopt when
    // the section has no such name. A value that is not a T throws
    // conversion_error.
    template <class T>
    std::optional<T> get(std::string_view section,
                         std::string_view name) const {
        const setting *s = find(section, name);
        if (s == nullptr)
            return std::nullopt;
        return convert<T>(*s);
    }

    // As get(), with `fallback` for an absent name. A value that is there
    // but is not a T still throws: a typo in the file should not pass as
    // the default.
    template <class T>
    T get_or(std::string_view section, std::string_view name,
             T fallback) const {
        std::optional<T> v = get<T>(section, name);
        return v ? std::move(*v) : std::move(fallback);
    }

  private:
    static document read(const source &in, const std::string &file,
                         const load_options &options) {
        params::options o = record_options();
        o.follow_includes = options.follow_includes;
        o.include_name = options.include_name;
        o.max_file_size = options.max_file_size;
        o.level = options.message_level;
        recording r = params::record(in, o);
        document doc;
        doc.match_ = options.match;
        for (const recorded_message &m : r.messages)
            doc.messages_.push_back({m.code, m.level,
                                     detail::without_final_newline(m.body),
                                     r.file_of(m.where).name, m.where.line});
        if (!r.parsed())
            throw detail::make_parse_error(r.outcome, file, doc.messages_);
        for (recorded_item &item : r.items)
            doc.take(item, r.file_of(item.where).name, file);
        return doc;
    }

    // A header opens a block; a parameter goes to the last one, or to the
    // block "" that parameters before any header open. The item's strings
    // are moved in.
    void take(recorded_item &item, const std::string &item_file,
              const std::string &file) {
        if (item.kind == item_kind::section) {
            blocks_.push_back(
                {std::move(item.name), item_file, item.where.line, {}});
            return;
        }
        if (blocks_.empty())
            blocks_.push_back({"", file, 0, {}});
        blocks_.back().settings.push_back({std::move(item.name),
                                           std::move(item.value), item_file,
                                           item.where.line});
    }

    template <class F> void for_each_in(std::string_view section, F f) const {
        const std::string want = detail::fold_blanks(section);
        for (const section_block &b : blocks_)
            if (detail::same_name(want, b.name, match_))
                for (const setting &s : b.settings)
                    f(s);
    }

    void add_once(std::vector<std::string> &names,
                  const std::string &name) const {
        for (const std::string &n : names)
            if (detail::same_name(n, name, match_))
                return;
        names.push_back(name);
    }

    std::vector<section_block> blocks_;
    std::vector<document_message> messages_;
    name_match match_ = name_match::exact;
};

} // namespace params

#endif // PARAMS_DOCUMENT_HPP
