// SPDX-License-Identifier: MIT
// params::record: one parse kept whole, for the layers that look at a file
// after it is read (the document, the editor, the lint, the command's get,
// list and dump): every file it read or tried, every item with where it
// stands, every message with its code, and the order all of them came in.
//
//   const params::recording r = params::record(params::file("smb.conf"));
//   for (const params::recorded_item &item : r.items)
//       std::cout << r.files[item.where.file].name << ':' << item.where.line
//                 << ' ' << item.name << '\n';
//   if (!r.parsed()) ... r.outcome.result, r.messages ...
//
// Locations are always on. Messages are kept up to the options' level (the
// errors and skipped lines unless the options say otherwise) and reach
// neither the log nor options.on_message; options.on_file is not called
// either: the files are recorded instead. Only memory running out throws
// (std::bad_alloc), after the parse has returned.
#ifndef PARAMS_RECORD_HPP
#define PARAMS_RECORD_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "<params/record.hpp> needs C++17 (e.g. -std=c++17)"
#endif

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/params.hpp"

namespace params {

// One reading of a file: the one the call names (number 0) or an include
// (a file included twice is read, and recorded, twice). Its number is its
// index in recording::files.
struct recorded_file {
    std::size_t id = 0;
    std::string name; // the display name
    int depth = 0;
    std::size_t parent = 0; // the including file's number; 0 at depth 0
    // The include parameter that opened it (an index into items), or npos
    // for the file the call names.
    std::size_t include_item = std::string::npos;
    // How its own parse ended, once it has (ended): a file that could not
    // be opened has the result cannot_open and its errno.
    bool ended = false;
    params::result result = params::result::parsed;
    int error = 0;
    params_stop stop{};
    bool opened() const noexcept {
        return ended && result != params::result::cannot_open;
    }
};

// Where something stands: the file's number, and the rest as in
// params_location.
struct recorded_location {
    std::size_t file = 0;
    std::size_t line = 0; // 0: the file as a whole
    std::size_t column = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t lines = 0;
    std::size_t value_line = 0;
    std::size_t value_column = 0;
    std::size_t value_offset = 0;
};

enum class item_kind { section, parameter };

struct recorded_item {
    item_kind kind = item_kind::section;
    std::string name;
    std::string value; // empty for a section
    // The header a consumer of the events puts a parameter under: the last
    // section delivered before it, in whatever file (an index into items),
    // or npos before any. A section's is its own index.
    std::size_t section = std::string::npos;
    recorded_location where;
};

struct recorded_message {
    params_message_code code = PARAMS_MSG_UNKNOWN;
    int level = 0;
    std::string text; // whole, as the log would get it
    std::string body; // after the "params:F() - " prefix
    std::string func;
    std::string subject; // what the text names (see params_message)
    std::string detail;
    recorded_location where; // only file, line and column are set
    // Where the library raised it, for a log written as the log's sink
    // writes it.
    std::string source;
    int source_line = 0;
};

// Everything in the order it happened: an item delivered, a message
// raised, a file's parse ended.
struct record_event {
    enum class kind { item, message, file_end };
    kind what = kind::item;
    std::size_t index = 0; // into items, messages or files
};

struct recording {
    std::vector<recorded_file> files; // by number
    std::vector<recorded_item> items;
    std::vector<recorded_message> messages;
    std::vector<record_event> events;
    params::outcome outcome;

    bool parsed() const noexcept { return static_cast<bool>(outcome); }

    const recorded_file &file_of(const recorded_location &at) const {
        return files.at(at.file);
    }
    // The section a parameter belongs to ("" before any header).
    std::string_view section_of(const recorded_item &item) const {
        return item.section == std::string::npos
                   ? std::string_view()
                   : std::string_view(items[item.section].name);
    }
};

// The options record() starts from: errors and skipped lines kept.
inline options record_options() {
    options o;
    o.own_level = true;
    o.level = 1;
    return o;
}

namespace detail {

// Turns what params::parse delivers into recorded files, items and
// messages: kept, or handed to `visit` one event at a time and then let go
// (all but the last section header, which the next parameters belong to).
class recorder {
  public:
    using visitor =
        std::function<void(const recording &, const record_event &)>;

    explicit recorder(recording &out, visitor visit = nullptr)
        : out_(out), visit_(std::move(visit)) {}

    void section(const params::section &s) {
        add_item(item_kind::section, s.name, {}, s.where);
    }

    void parameter(const params::parameter &p) {
        add_item(item_kind::parameter, p.name, p.value, p.where);
    }

    void message(const params::message &m) {
        recorded_message r;
        r.code = m.code;
        r.level = m.level;
        r.text = m.text;
        r.body = m.body;
        r.func = m.func;
        r.subject = m.subject;
        r.detail = m.detail;
        r.where.file = m.file_id;
        r.where.line = m.line;
        r.where.column = m.column;
        r.source = m.source;
        r.source_line = m.source_line;
        file(m.file_id, m.file);
        out_.messages.push_back(std::move(r));
        event(record_event::kind::message, out_.messages.size() - 1);
    }

    void file_end(const params::file_event &e) {
        recorded_file &f = file(e.file_id, e.file);
        f.depth = e.depth;
        f.parent = e.parent_id;
        f.ended = true;
        f.result = e.result;
        f.error = e.error;
        f.stop = e.stop;
        event(record_event::kind::file_end, e.file_id);
    }

  private:
    void add_item(item_kind kind, std::string_view name, std::string_view value,
                  const params::location &at) {
        file(at.file_id, at.file);
        recorded_item &item = next_item(kind);
        if (kind == item_kind::section) // it is its own
            last_section_ = out_.items.size() - 1;
        item.kind = kind;
        item.name.assign(name.data(), name.size());
        item.value.assign(value.data(), value.size());
        item.section = last_section_;
        item.where =
            recorded_location{at.file_id,    at.line,         at.column,
                              at.offset,     at.length,       at.lines,
                              at.value_line, at.value_column, at.value_offset};
        event(record_event::kind::item, out_.items.size() - 1);
    }

    // Where the next item goes: a new one; or, handing events over, the
    // parameter let go of last, whose strings keep their room, so that a
    // file's parameters cost no allocation each.
    recorded_item &next_item(item_kind kind) {
        if (spare_) {
            spare_ = false;
            if (kind == item_kind::parameter)
                return out_.items.back();
            out_.items.pop_back();
        }
        return out_.items.emplace_back();
    }

    // The file numbered `id`, recorded when it is first met: files are
    // numbered in the order they are tried, and an include is tried right
    // after its parameter is delivered, so that is the last item so far.
    recorded_file &file(std::size_t id, std::string_view name) {
        while (out_.files.size() <= id) {
            recorded_file f;
            f.id = out_.files.size();
            f.name = name;
            if (f.id != 0 && !out_.items.empty() && !visit_)
                f.include_item = out_.items.size() - 1;
            out_.files.push_back(std::move(f));
        }
        return out_.files[id];
    }

    void event(record_event::kind what, std::size_t index) {
        const record_event e{what, index};
        if (!visit_) {
            out_.events.push_back(e);
            return;
        }
        visit_(out_, e);
        if (what == record_event::kind::message)
            out_.messages.pop_back();
        else if (what == record_event::kind::item)
            let_go_of_item();
    }

    // Only the section that parameters still belong to stays, first (and
    // the parameter just handed over, as room for the next one).
    void let_go_of_item() {
        if (out_.items.back().kind == item_kind::parameter) {
            spare_ = true;
            return;
        }
        if (out_.items.size() > 1) {
            out_.items.front() = std::move(out_.items.back());
            out_.items.resize(1);
        }
        last_section_ = 0;
        out_.items.front().section = 0;
    }

    recording &out_;
    visitor visit_;
    std::size_t last_section_ = std::string::npos;
    bool spare_ = false; // items.back() was let go of, its room kept
};

inline outcome run_recorder(const source &in, options opts, recorder &r) {
    opts.locations = true;
    opts.on_message = [&r](const message &m) { r.message(m); };
    opts.on_file = [&r](const file_event &e) { r.file_end(e); };
    return parse(
        in, [&r](const section &s) { r.section(s); },
        [&r](const parameter &p) { r.parameter(p); }, opts);
}

} // namespace detail

// Parses `in` as `opts` say (locations on; on_message and on_file taken
// over) and keeps all of it.
inline recording record(const source &in, options opts = record_options()) {
    recording out;
    detail::recorder r(out);
    out.outcome = detail::run_recorder(in, std::move(opts), r);
    return out;
}

// The same parse, each event handed to `visit(const recording &, const
// record_event &)` as it happens, for a reader that shows a file as it
// goes and need not hold it all: the recording then holds the files so
// far, the event's own item or message (at the event's index, for the
// length of the call), and the last section header; files have no
// include_item. An exception from `visit` stops the parse and is rethrown.
template <class Visit>
outcome record_each(const source &in, Visit &&visit,
                    options opts = record_options()) {
    recording out;
    detail::recorder r(out, std::forward<Visit>(visit));
    return detail::run_recorder(in, std::move(opts), r);
}

} // namespace params

#endif // PARAMS_RECORD_HPP
