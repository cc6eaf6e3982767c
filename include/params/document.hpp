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
// Loading keeps what the parse delivered: the sections in file order (a
// repeated header is a further block), each with its parameters in the
// order the parser hands them over, each with its value, file and line
// (each file's name held once), and an index over them, so that a lookup
// costs what it returns, not the size of the file. A file that does not parse
// to its end throws params::parse_error; a value that cannot be read as the
// type asked for throws params::conversion_error. Both say the file and line.
// The rules for each type are beside their conversion below and in
// docs/document.md.
#ifndef PARAMS_DOCUMENT_HPP
#define PARAMS_DOCUMENT_HPP

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "<params/document.hpp> needs C++17 (e.g. -std=c++17)"
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "params/convert.hpp"
#include "params/params.hpp"
#include "params/record.hpp"

namespace params {

// The name of a file, held once for every block and setting read from it
// (a shared, immutable string behind one pointer): it reads as the const
// std::string it holds, compares and prints as one, and str() gives that
// string.
class file_name {
  public:
    file_name() = default;
    explicit file_name(std::string name)
        : held_(new held{{1}, std::move(name)}) {}
    file_name(const file_name &other) noexcept : held_(other.held_) {
        if (held_ != nullptr)
            held_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    file_name(file_name &&other) noexcept
        : held_(std::exchange(other.held_, nullptr)) {}
    file_name &operator=(file_name other) noexcept {
        std::swap(held_, other.held_);
        return *this;
    }
    ~file_name() {
        if (held_ != nullptr &&
            held_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete held_;
    }

    const std::string &str() const noexcept {
        return held_ != nullptr ? held_->name : nothing();
    }
    operator const std::string &() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }
    const char *c_str() const noexcept { return str().c_str(); }
    std::size_t size() const noexcept { return str().size(); }
    bool empty() const noexcept { return str().empty(); }

    friend bool operator==(const file_name &a, const file_name &b) noexcept {
        return a.str() == b.str();
    }
    friend bool operator!=(const file_name &a, const file_name &b) noexcept {
        return a.str() != b.str();
    }
    // Against anything a std::string compares with or adds to.
    template <class T>
    friend auto operator==(const file_name &a, const T &b)
        -> decltype(std::declval<const std::string &>() == b) {
        return a.str() == b;
    }
    template <class T>
    friend auto operator==(const T &a, const file_name &b)
        -> decltype(a == std::declval<const std::string &>()) {
        return a == b.str();
    }
    template <class T>
    friend auto operator!=(const file_name &a, const T &b)
        -> decltype(std::declval<const std::string &>() != b) {
        return a.str() != b;
    }
    template <class T>
    friend auto operator!=(const T &a, const file_name &b)
        -> decltype(a != std::declval<const std::string &>()) {
        return a != b.str();
    }
    template <class T>
    friend auto operator+(const file_name &a, const T &b)
        -> decltype(std::declval<const std::string &>() + b) {
        return a.str() + b;
    }
    template <class T>
    friend auto operator+(const T &a, const file_name &b)
        -> decltype(a + std::declval<const std::string &>()) {
        return a + b.str();
    }
    friend std::ostream &operator<<(std::ostream &out, const file_name &f) {
        return out << f.str();
    }

  private:
    static const std::string &nothing() noexcept {
        static const std::string empty;
        return empty;
    }
    struct held {
        std::atomic<std::size_t> refs;
        const std::string name;
    };
    held *held_ = nullptr;
};

// One parameter as the parser delivered it, and where it stands.
struct setting {
    std::string name;
    std::string value;
    file_name file;
    std::size_t line = 0;
    std::size_t column = 0; // of the name's first byte
};

// One section header and the parameters that follow it until the next
// header (those of included files too). The block named "" holds the
// parameters before any header; its file is the loaded one, its line 0.
struct section_block {
    std::string name;
    file_name file;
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
    std::size_t line = 0;   // 0: the file as a whole
    std::size_t column = 0; // where that line's item starts, or 0
};

// The file could not be opened or did not parse to its end. what() reads
// "FILE:LINE: TEXT" ("FILE: TEXT" for a file that could not be opened).
class parse_error : public std::runtime_error {
  public:
    parse_error(params::result result, int error, std::string file,
                std::size_t line, const std::string &what,
                std::size_t column = 0)
        : std::runtime_error(what), result_(result), error_(error),
          file_(std::move(file)), line_(line), column_(column) {}
    params::result result() const noexcept { return result_; }
    int error() const noexcept { return error_; } // errno for cannot_open
    const std::string &file() const noexcept { return file_; }
    std::size_t line() const noexcept { return line_; }
    std::size_t column() const noexcept { return column_; } // 0: unknown

  private:
    params::result result_;
    int error_;
    std::string file_;
    std::size_t line_;
    std::size_t column_;
};

enum class name_match { exact, ignore_case };

struct load_options {
    // As params::options: includes followed, the defaults of
    // <params/defaults.h> (a max_file_size of 0 too; SIZE_MAX: no limit).
    bool follow_includes = true;
    std::string include_name = PARAMS_DEFAULT_INCLUDE_NAME;
    std::size_t max_file_size = PARAMS_DEFAULT_MAX_FILE_SIZE;
    int max_include_depth = PARAMS_DEFAULT_MAX_INCLUDE_DEPTH;
    std::size_t max_includes = PARAMS_DEFAULT_MAX_INCLUDES;
    std::size_t max_include_bytes = PARAMS_DEFAULT_MAX_INCLUDE_BYTES;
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

// The same, without a copy for a name that has nothing to fold (the usual
// case): the name itself, or its folded form kept in `storage`.
inline std::string_view folded(std::string_view name, std::string &storage) {
    bool plain =
        name.empty() || (!is_blank(name.front()) && !is_blank(name.back()));
    for (std::size_t i = 0; plain && i < name.size(); ++i)
        plain = name[i] != '\t' &&
                !(name[i] == ' ' && i + 1 < name.size() && name[i + 1] == ' ');
    if (plain)
        return name;
    storage = fold_blanks(name);
    return storage;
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
                               one_line(at->text),
                           at->column);
    return parse_error(r.result, r.error, file, r.line,
                       file + ':' + std::to_string(r.line) + ": " +
                           result_name(r.result));
}

inline std::string without_final_newline(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// A name's hash as the document compares names: its bytes, or its bytes in
// ASCII lower case (FNV-1a, then mixed so that the low bits that pick a
// slot depend on every byte).
inline std::uint64_t hash_name(std::string_view name,
                               name_match match) noexcept {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        const char k = match == name_match::exact ? c : ascii_lower(c);
        h = (h ^ static_cast<unsigned char>(k)) * 1099511628211ull;
    }
    h ^= h >> 32;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

// Open addressing over 32-bit ids whose keys live elsewhere (find_id() is
// told how to compare an id's key), in a run of slots made with room for
// the most ids it will be given: at most 3 slots in 4 are used.
struct id_slot {
    static constexpr std::uint32_t none = 0xffffffffu;
    std::uint32_t id = none;
    std::uint32_t check = 0; // the hash's high half: most misses are
};                           // told without reading the key

constexpr std::size_t slots_for(std::size_t ids) noexcept {
    return ids == 0 ? 0 : ids + ids / 3 + 1;
}

inline std::uint32_t check_of(std::uint64_t hash) noexcept {
    return static_cast<std::uint32_t>(hash >> 32);
}

// The id of this hash whose key same(id) accepts, or none.
template <class Same>
std::uint32_t find_id(const id_slot *slots, std::size_t count,
                      std::uint64_t hash, Same same) {
    if (count == 0)
        return id_slot::none;
    for (std::size_t i = hash % count;; i = i + 1 == count ? 0 : i + 1) {
        const id_slot &s = slots[i];
        if (s.id == id_slot::none || (s.check == check_of(hash) && same(s.id)))
            return s.id;
    }
}

// Adds an id that find_id() did not find (fewer than the most so far).
inline void insert_id(id_slot *slots, std::size_t count, std::uint64_t hash,
                      std::uint32_t id) {
    std::size_t i = hash % count;
    while (slots[i].id != id_slot::none)
        i = i + 1 == count ? 0 : i + 1;
    slots[i] = id_slot{id, check_of(hash)};
}

// A name's slot in its section's run: its number in the section plus one
// (0: a free slot) in the low `id_bits` bits, as few as the section's
// settings need, and as many of the hash's high half as the rest can hold,
// so that most misses are told without reading the name itself.
struct name_slots {
    std::size_t count = 0;
    unsigned id_bits = 0;

    std::uint32_t tag(std::uint64_t hash) const noexcept {
        return static_cast<std::uint32_t>(check_of(hash) *
                                          (std::uint64_t{1} << id_bits));
    }
    bool tag_matches(std::uint32_t slot, std::uint32_t tag) const noexcept {
        return (std::uint64_t{slot ^ tag} >> id_bits) == 0;
    }
    std::uint32_t id_in(std::uint32_t slot) const noexcept {
        const std::uint64_t mask = (std::uint64_t{1} << id_bits) - 1;
        return static_cast<std::uint32_t>(slot & mask) - 1;
    }

    // The id of this hash whose name same(id) accepts, or id_slot::none.
    template <class Same>
    std::uint32_t find(const std::uint32_t *slots, std::uint64_t hash,
                       Same same) const {
        if (count == 0)
            return id_slot::none;
        const std::uint32_t t = tag(hash);
        for (std::size_t i = hash % count;; i = i + 1 == count ? 0 : i + 1) {
            if (slots[i] == 0)
                return id_slot::none;
            if (tag_matches(slots[i], t) && same(id_in(slots[i])))
                return id_in(slots[i]);
        }
    }

    void insert(std::uint32_t *slots, std::uint64_t hash,
                std::uint32_t id) const noexcept {
        std::size_t i = hash % count;
        while (slots[i] != 0)
            i = i + 1 == count ? 0 : i + 1;
        slots[i] = tag(hash) | (id + 1);
    }
};

// The bits that numbers up to n need.
inline unsigned bits_for(std::size_t n) noexcept {
    unsigned bits = 0;
    while (bits < 64 && (n >> bits) != 0)
        ++bits;
    return bits;
}

// The lookups of a document, built once over its blocks: each section
// (the blocks of one name, as the document compares names) in the order it
// first appears, and in it each name in the order it first appears there,
// with its last occurrence and, for a name set more than once, every
// occurrence in file order. A lookup costs what it returns. Within a
// section a setting is known by its number among the section's settings in
// file order, and a name by its number among the section's names: each
// name costs 4 bytes and each setting a slot of 4 bytes, three in four
// used, and each section's slots are a run of their own, so that the
// lookups in one section stay in a few cache lines. The index holds only
// numbers into the blocks, which are handed to each call.
class document_index {
  public:
    static constexpr std::uint32_t none = id_slot::none;

    struct section_entry {
        std::uint32_t first_block = 0;
        std::uint32_t runs = 0, run_count = 0;   // its blocks, in runs_
        std::uint32_t names = 0, name_count = 0; // its names, in last_
        std::uint32_t settings = 0;
        unsigned id_bits = 0;
        std::size_t slots = 0, slot_count = 0; // its run in name_slots_
    };

    void build(const std::vector<section_block> &blocks, name_match match) {
        match_ = match;
        if (blocks.size() >= none)
            throw std::length_error("params::document: too many items");
        const std::vector<std::uint32_t> section_of_block =
            add_sections(blocks);
        place_runs(blocks, section_of_block);
        std::size_t settings = 0;
        for (const section_entry &s : sections_)
            settings += s.settings;
        last_.reserve(settings);
        repeated_.reserve(last_.capacity());
        std::unordered_map<std::uint32_t, std::size_t> repeats_of;
        for (section_entry &s : sections_)
            add_names(blocks, s, repeats_of);
        last_.shrink_to_fit();
        repeated_.shrink_to_fit();
        std::sort(repeats_.begin(), repeats_.end(),
                  [](const repeat_list &a, const repeat_list &b) {
                      return a.name < b.name;
                  });
    }

    const std::vector<section_entry> &sections() const noexcept {
        return sections_;
    }

    // The section of this (folded) name, or null.
    const section_entry *section(const std::vector<section_block> &blocks,
                                 std::string_view name) const {
        const std::uint32_t id =
            find_section(blocks, name, hash_name(name, match_));
        return id == none ? nullptr : &sections_[id];
    }

    // The number of this (folded) name in the section, or none.
    std::uint32_t find(const std::vector<section_block> &blocks,
                       const section_entry &s, std::string_view name) const {
        return find_name(blocks, s, name, hash_name(name, match_));
    }

    // A name's last and first occurrence, and each in file order.
    const setting &last(const std::vector<section_block> &blocks,
                        const section_entry &s, std::uint32_t id) const {
        return at(blocks, s, last_[s.names + id]);
    }
    const setting &first(const std::vector<section_block> &blocks,
                         const section_entry &s, std::uint32_t id) const {
        if (!repeated_[s.names + id])
            return last(blocks, s, id);
        return at(blocks, s, repeats_of(s.names + id).front());
    }
    template <class F>
    void each(const std::vector<section_block> &blocks, const section_entry &s,
              std::uint32_t id, F f) const {
        if (!repeated_[s.names + id]) {
            f(last(blocks, s, id));
            return;
        }
        for (std::uint32_t n : repeats_of(s.names + id))
            f(at(blocks, s, n));
    }

  private:
    // One block of a section, and the number of its first setting there.
    struct block_run {
        std::uint32_t block = 0;
        std::uint32_t first = 0;
    };
    // The settings of a name set more than once, by their numbers.
    struct repeat_list {
        std::uint32_t name = 0; // into last_
        std::vector<std::uint32_t> settings;
    };

    static name_slots slots_of(const section_entry &s) noexcept {
        return name_slots{s.slot_count, s.id_bits};
    }

    // The section's setting of this number: in its only block, or in the
    // last of its blocks that starts at or before it.
    const setting &at(const std::vector<section_block> &blocks,
                      const section_entry &s, std::uint32_t n) const {
        const block_run *run = runs_.data() + s.runs;
        if (s.run_count > 1)
            run = std::upper_bound(run + 1, run + s.run_count, n,
                                   [](std::uint32_t v, const block_run &r) {
                                       return v < r.first;
                                   }) -
                  1;
        return blocks[run->block].settings[n - run->first];
    }

    const std::vector<std::uint32_t> &repeats_of(std::uint32_t name) const {
        return std::lower_bound(repeats_.begin(), repeats_.end(), name,
                                [](const repeat_list &r, std::uint32_t v) {
                                    return r.name < v;
                                })
            ->settings;
    }

    // Each block's section, the sections made in first-appearance order
    // with their counts of blocks and settings.
    std::vector<std::uint32_t>
    add_sections(const std::vector<section_block> &blocks) {
        section_slots_.assign(slots_for(blocks.size()), id_slot{});
        std::vector<std::uint32_t> section_of_block;
        section_of_block.reserve(blocks.size());
        std::size_t settings = 0;
        for (std::uint32_t b = 0; b < blocks.size(); ++b) {
            section_entry &s = sections_[add_section(blocks, b)];
            section_of_block.push_back(
                static_cast<std::uint32_t>(&s - sections_.data()));
            ++s.run_count;
            settings += blocks[b].settings.size();
            if (settings >= none)
                throw std::length_error("params::document: too many items");
            s.settings += static_cast<std::uint32_t>(blocks[b].settings.size());
        }
        sections_.shrink_to_fit();
        return section_of_block;
    }

    // Each section's runs of blocks and of slots.
    void place_runs(const std::vector<section_block> &blocks,
                    const std::vector<std::uint32_t> &section_of_block) {
        std::uint32_t runs = 0;
        std::size_t slots = 0;
        for (section_entry &s : sections_) {
            s.runs = runs;
            runs += s.run_count;
            s.run_count = 0; // counted again as the runs are placed
            s.slots = slots;
            s.slot_count = slots_for(s.settings);
            s.id_bits = bits_for(s.settings);
            slots += s.slot_count;
        }
        runs_.resize(blocks.size());
        std::vector<std::uint32_t> next_setting(sections_.size(), 0);
        for (std::uint32_t b = 0; b < blocks.size(); ++b) {
            const std::uint32_t id = section_of_block[b];
            section_entry &s = sections_[id];
            runs_[s.runs + s.run_count++] = block_run{b, next_setting[id]};
            next_setting[id] +=
                static_cast<std::uint32_t>(blocks[b].settings.size());
        }
        name_slots_.assign(slots, 0);
    }

    // The section's names, in the order they first appear in it.
    void add_names(const std::vector<section_block> &blocks, section_entry &s,
                   std::unordered_map<std::uint32_t, std::size_t> &repeats_of) {
        s.names = static_cast<std::uint32_t>(last_.size());
        std::uint32_t n = 0;
        for (std::uint32_t r = 0; r < s.run_count; ++r)
            for (const setting &st : blocks[runs_[s.runs + r].block].settings)
                add_name(blocks, s, st.name, n++, repeats_of);
        s.name_count = static_cast<std::uint32_t>(last_.size()) - s.names;
    }

    // The setting numbered n in the section: a name of its own, or a
    // further occurrence of one.
    void add_name(const std::vector<section_block> &blocks,
                  const section_entry &s, std::string_view name,
                  std::uint32_t n,
                  std::unordered_map<std::uint32_t, std::size_t> &repeats_of) {
        const std::uint64_t hash = hash_name(name, match_);
        const std::uint32_t id = find_name(blocks, s, name, hash);
        if (id == none) {
            const auto added = static_cast<std::uint32_t>(last_.size());
            last_.push_back(n);
            repeated_.push_back(false);
            slots_of(s).insert(name_slots_.data() + s.slots, hash,
                               added - s.names);
            return;
        }
        const std::uint32_t global = s.names + id;
        if (!repeated_[global]) {
            repeated_[global] = true;
            repeats_of.emplace(global, repeats_.size());
            repeats_.push_back(repeat_list{global, {last_[global]}});
        }
        repeats_[repeats_of[global]].settings.push_back(n);
        last_[global] = n;
    }

    std::uint32_t find_name(const std::vector<section_block> &blocks,
                            const section_entry &s, std::string_view name,
                            std::uint64_t hash) const {
        return slots_of(s).find(
            name_slots_.data() + s.slots, hash, [&](std::uint32_t id) {
                return same_name(name, last(blocks, s, id).name, match_);
            });
    }

    std::uint32_t find_section(const std::vector<section_block> &blocks,
                               std::string_view name,
                               std::uint64_t hash) const {
        return find_id(section_slots_.data(), section_slots_.size(), hash,
                       [&](std::uint32_t id) {
                           return same_name(
                               name, blocks[sections_[id].first_block].name,
                               match_);
                       });
    }

    std::uint32_t add_section(const std::vector<section_block> &blocks,
                              std::uint32_t block) {
        const std::string &name = blocks[block].name;
        const std::uint64_t hash = hash_name(name, match_);
        std::uint32_t id = find_section(blocks, name, hash);
        if (id != none)
            return id;
        id = static_cast<std::uint32_t>(sections_.size());
        section_entry s;
        s.first_block = block;
        sections_.push_back(s);
        insert_id(section_slots_.data(), section_slots_.size(), hash, id);
        return id;
    }

    name_match match_ = name_match::exact;
    std::vector<section_entry> sections_; // in first-appearance order
    std::vector<block_run> runs_;         // each section's together
    std::vector<std::uint32_t> last_;     // by name, each section's together
    std::vector<bool> repeated_;          // by name
    std::vector<repeat_list> repeats_;    // by name
    std::vector<id_slot> section_slots_;
    std::vector<std::uint32_t> name_slots_;
};

// Builds a document's blocks and messages from the parse's events. While
// the parse runs, and holds the file's bytes, the items wait compactly:
// their names and values back to back in chunks, a small record each. The
// blocks are made after it, each chunk freed once read, so that the file
// and the settings are never in memory together. Each file's name is made
// once, when the file is first met, and shared by all read from it.
class document_loader {
  public:
    document_loader(std::vector<document_message> &messages,
                    const std::string &file)
        : messages_(messages), file_(file) {}

    // One event of the parse, as the recorder hands it over.
    void take(const recording &r, const record_event &e) {
        switch (e.what) {
        case record_event::kind::item: {
            const recorded_item &item = r.items[e.index];
            file_of(item.where.file, r.file_of(item.where).name);
            keep(item.kind == item_kind::section, item.name, item.value,
                 item.where);
            break;
        }
        case record_event::kind::message: {
            const recorded_message &m = r.messages[e.index];
            const file_name &file =
                file_of(m.where.file, r.file_of(m.where).name);
            messages_.push_back(
                document_message{m.code, m.level, without_final_newline(m.body),
                                 file, m.where.line, m.where.column});
            break;
        }
        case record_event::kind::file_end:
            file_of(e.index, r.files[e.index].name);
            break;
        }
    }

    // A header opens a block; a parameter goes to the last one, or to the
    // block "" that parameters before any header open (its file the one
    // loaded). What was kept goes as it is read.
    std::vector<section_block> blocks() {
        std::vector<section_block> out;
        out.reserve(headers_ + 1);
        std::vector<setting> open; // the last block's, until it closes
        std::size_t chunk = 0, at = 0;
        for (; !items_.empty(); items_.pop_front()) {
            const kept_item &k = items_.front();
            if (at + k.name_size + k.value_size > chunks_[chunk].size()) {
                std::string().swap(chunks_[chunk++]);
                at = 0;
            }
            const std::string_view bytes = chunks_[chunk];
            std::string name(bytes.substr(at, k.name_size));
            std::string value(bytes.substr(at + k.name_size, k.value_size));
            at += k.name_size + k.value_size;
            if (k.section) {
                close(out, open);
                out.push_back(
                    section_block{std::move(name), files_[k.file], k.line, {}});
                continue;
            }
            if (out.empty())
                out.push_back(section_block{"", file_name(file_), 0, {}});
            open.push_back(setting{std::move(name), std::move(value),
                                   files_[k.file], k.line, k.column});
        }
        close(out, open);
        chunks_.clear();
        return out;
    }

  private:
    struct kept_item {
        std::size_t name_size, value_size, line, column, file;
        bool section;
    };
    static constexpr std::size_t chunk_size = std::size_t{1} << 20;

    // An item goes whole into the last chunk, or into a new one when it
    // does not fit.
    void keep(bool section, std::string_view name, std::string_view value,
              const recorded_location &where) {
        headers_ += section ? 1 : 0;
        const std::size_t size = name.size() + value.size();
        if (chunks_.empty() ||
            chunks_.back().size() + size > chunks_.back().capacity()) {
            chunks_.emplace_back();
            chunks_.back().reserve(size > chunk_size ? size : chunk_size);
        }
        chunks_.back().append(name).append(value);
        items_.push_back(kept_item{name.size(), value.size(), where.line,
                                   where.column, where.file, section});
    }

    static void close(std::vector<section_block> &blocks,
                      std::vector<setting> &open) {
        if (blocks.empty())
            return;
        std::vector<setting> &settings = blocks.back().settings;
        settings.reserve(settings.size() + open.size());
        std::move(open.begin(), open.end(), std::back_inserter(settings));
        open.clear();
    }

    // Files are numbered in the order they are tried; an event may name
    // one before any item comes from it.
    const file_name &file_of(std::size_t id, std::string_view name) {
        while (files_.size() <= id)
            files_.emplace_back(std::string(name));
        return files_[id];
    }

    std::vector<document_message> &messages_;
    const std::string &file_;
    std::vector<file_name> files_; // by number
    std::deque<kept_item> items_;
    std::size_t headers_ = 0;
    std::vector<std::string> chunks_;
};

} // namespace detail

// A section's name as it first appears there, and its last occurrence.
struct named_setting {
    std::string_view name;
    const setting *last = nullptr;
};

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

    // Reads a source as params::parse() would (params::file(path, name) or
    // params::text(bytes, name)), under its own display name.
    static document load(const source &in, const load_options &options) {
        const std::string name = !in.name.empty() ? in.name
                                 : in.is_text     ? "<text>"
                                                  : in.path;
        return read(in, name, options);
    }

    // Every block in file order, repeated headers kept.
    const std::vector<section_block> &blocks() const noexcept {
        return blocks_;
    }
    const std::vector<document_message> &messages() const noexcept {
        return messages_;
    }

    // The section names, each once, in the order they first appear ("" first
    // when parameters come before any header), as first spelt.
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        out.reserve(index_.sections().size());
        for (const detail::document_index::section_entry &s : index_.sections())
            out.push_back(blocks_[s.first_block].name);
        return out;
    }

    // The parameter names of a section, each once, in the order they first
    // appear in it, as first spelt.
    std::vector<std::string> names(std::string_view section) const {
        std::vector<std::string> out;
        for_each_name(section, [&](const section_entry &s, std::uint32_t id) {
            out.push_back(index_.first(blocks_, s, id).name);
        });
        return out;
    }

    // A section's names as names() gives them, each with its last
    // occurrence: the setting that find() and get() read.
    std::vector<named_setting> items(std::string_view section) const {
        std::vector<named_setting> out;
        for_each_name(section, [&](const section_entry &s, std::uint32_t id) {
            out.push_back(named_setting{index_.first(blocks_, s, id).name,
                                        &index_.last(blocks_, s, id)});
        });
        return out;
    }

    // The name's last occurrence in the section (over all its blocks), or
    // null.
    const setting *find(std::string_view section, std::string_view name) const {
        const section_entry *s = nullptr;
        const std::uint32_t id = lookup(section, name, s);
        return id == detail::document_index::none
                   ? nullptr
                   : &index_.last(blocks_, *s, id);
    }

    // Every occurrence of the name in the section, in file order.
    std::vector<setting> all(std::string_view section,
                             std::string_view name) const {
        const section_entry *s = nullptr;
        const std::uint32_t id = lookup(section, name, s);
        std::vector<setting> out;
        if (id != detail::document_index::none)
            index_.each(blocks_, *s, id,
                        [&](const setting &each) { out.push_back(each); });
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
    // The parse's events are kept by the loader (no recording beside
    // them), which makes the blocks; then the index is built over them.
    static document read(const source &in, const std::string &file,
                         const load_options &options) {
        params::options o = record_options();
        o.level = options.message_level;
        o.follow_includes = options.follow_includes;
        o.include_name = options.include_name;
        o.max_file_size = options.max_file_size;
        o.max_include_depth = options.max_include_depth;
        o.max_includes = options.max_includes;
        o.max_include_bytes = options.max_include_bytes;
        document doc;
        doc.match_ = options.match;
        detail::document_loader loader(doc.messages_, file);
        // The recorder's events as they come, kept compactly: the
        // recording itself is never held whole.
        const outcome r = params::record_each(
            in,
            [&](const recording &rec, const record_event &e) {
                loader.take(rec, e);
            },
            o);
        if (!r)
            throw detail::make_parse_error(r, file, doc.messages_);
        doc.blocks_ = loader.blocks();
        doc.index_.build(doc.blocks_, doc.match_);
        return doc;
    }

    using section_entry = detail::document_index::section_entry;

    // The name's number in its section (set in `s`), or none.
    std::uint32_t lookup(std::string_view section, std::string_view name,
                         const section_entry *&s) const {
        std::string section_storage, name_storage;
        s = index_.section(blocks_, detail::folded(section, section_storage));
        if (s == nullptr)
            return detail::document_index::none;
        return index_.find(blocks_, *s, detail::folded(name, name_storage));
    }

    template <class F> void for_each_name(std::string_view section, F f) const {
        std::string storage;
        const section_entry *s =
            index_.section(blocks_, detail::folded(section, storage));
        if (s == nullptr)
            return;
        for (std::uint32_t id = 0; id < s->name_count; ++id)
            f(*s, id);
    }

    std::vector<section_block> blocks_;
    std::vector<document_message> messages_;
    name_match match_ = name_match::exact;
    detail::document_index index_;
};

} // namespace params

#endif // PARAMS_DOCUMENT_HPP
