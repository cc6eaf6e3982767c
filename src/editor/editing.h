// SPDX-License-Identifier: MIT
/*
 * What the editor (edit.cpp) builds on: growable blocks of bytes and of
 * plain records, its one-line messages, and the listing of a file's items
 * as params::record() keeps them. Every block comes from the host's
 * allocator, and nothing here throws: a growth that fails returns false
 * and leaves what was there, and a listing that runs out of memory says
 * so. Private to the library: not installed.
 */
#ifndef PARAMS_EDITOR_EDITING_H
#define PARAMS_EDITOR_EDITING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/alloc.h"
#include "params/edit.h"
#include "params/params.h"
#include "params/record.hpp"

namespace params {
namespace editing {

using std::string_view;

constexpr size_t kNone = SIZE_MAX;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

/* What a parser's message is cut into words at. */
constexpr char kMessageBlanks[] = " \t\n";

/* ---- Growable blocks ------------------------------------------------- */

/* A block of `count` elements of `size` bytes that grows by doubling. */
class Block {
  public:
    Block() = default;
    ~Block() { params_free(data_); }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    /* Room for `more` further elements of `size` bytes after `used`. */
    bool Reserve(size_t used, size_t more, size_t size) {
        if (more > SIZE_MAX / size - used)
            return false;
        const size_t wanted = used + more;
        if (wanted <= room_)
            return true;
        size_t room = room_ < 16 ? 16 : room_;
        while (room < wanted)
            room = room > SIZE_MAX / 2 / size ? wanted : room * 2;
        void *grown = params_malloc(room * size);
        if (grown == nullptr)
            return false;
        if (data_ != nullptr)
            std::memcpy(grown, data_, used * size);
        params_free(data_);
        data_ = grown;
        room_ = room;
        return true;
    }
    void *data() const { return data_; }
    /* Hands the block over to the caller, who frees it. */
    void *Release() {
        void *data = data_;
        data_ = nullptr;
        room_ = 0;
        return data;
    }

  private:
    void *data_ = nullptr;
    size_t room_ = 0;
};

class Bytes {
  public:
    bool Append(string_view s) {
        /* No block holds half the address space. */
        if (s.size() > PTRDIFF_MAX / 2 ||
            !block_.Reserve(size_, s.size() + 1, 1))
            return false;
        if (!s.empty())
            std::memcpy(bytes() + size_, s.data(), s.size());
        size_ += s.size();
        bytes()[size_] = '\0';
        return true;
    }
    bool Append(char c) { return Append(string_view(&c, 1)); }
    string_view view() const {
        return size_ == 0 ? string_view() : string_view(bytes(), size_);
    }
    size_t size() const { return size_; }
    /* The bytes and a NUL after them, in a block of the caller's (null
     * when even one byte cannot be had). */
    char *Release() {
        if (!Append(string_view()))
            return nullptr;
        size_ = 0;
        return static_cast<char *>(block_.Release());
    }

  private:
    char *bytes() const { return static_cast<char *>(block_.data()); }
    Block block_;
    size_t size_ = 0;
};

template <class T> class List {
    static_assert(std::is_trivially_copyable_v<T>, "records only");

  public:
    bool Push(const T &item) {
        if (!block_.Reserve(size_, 1, sizeof(T)))
            return false;
        std::memcpy(static_cast<void *>(items() + size_), &item, sizeof(T));
        ++size_;
        return true;
    }
    T &operator[](size_t i) { return items()[i]; }
    const T &operator[](size_t i) const { return items()[i]; }
    size_t size() const { return size_; }

  private:
    T *items() const { return static_cast<T *>(block_.data()); }
    Block block_;
    size_t size_ = 0;
};

/* ---- Messages: one line each, names quoted and cut short ------------- */

class Message {
  public:
    Message &operator<<(string_view s) {
        ok_ = ok_ && text_.Append(s);
        return *this;
    }
    Message &operator<<(size_t n) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%zu", n);
        return *this << string_view(digits);
    }
    /* A name or value in double quotes, its control bytes as \xHH and no
     * more than 80 bytes of it. */
    Message &Quote(string_view s) {
        *this << "\"";
        const size_t shown = s.size() > 80 ? 77 : s.size();
        Escaped(s.substr(0, shown));
        return *this << (shown < s.size() ? "...\"" : "\"");
    }
    /* A section's name in brackets, its control bytes as \xHH (the file's
     * own names may hold a CR). */
    Message &Section(string_view name) {
        if (name.empty())
            return *this << "the empty section";
        *this << "[";
        return Escaped(name) << "]";
    }
    /* A parser's message on one line: its runs of blanks and line breaks
     * one space, none at either end. */
    Message &OneLine(string_view s) {
        bool blank = false, any = false;
        for (char c : s) {
            const bool space =
                string_view(kMessageBlanks).find(c) != string_view::npos;
            if (!space && blank && any)
                *this << " ";
            if (!space)
                *this << string_view(&c, 1);
            any = any || !space;
            blank = space;
        }
        return *this;
    }
    /* The message, or null when memory ran out for it. */
    char *Release() { return ok_ ? text_.Release() : nullptr; }

  private:
    Message &Escaped(string_view s) {
        for (size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            char escaped[8];
            if (c < 0x20 || c == 0x7F) {
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                *this << string_view(escaped);
            } else {
                *this << string_view(&s[i], 1);
            }
        }
        return *this;
    }

    Bytes text_;
    bool ok_ = true;
};

/* ---- The items of a file, as params::record() keeps them ------------ */

using Item = recorded_item;
static_assert(kNone == std::string::npos, "no section, no index");

inline bool IsSection(const Item &item) {
    return item.kind == item_kind::section;
}

/* In the file being edited (number 0), not in an included one. */
inline bool InEditedFile(const Item &item) { return item.where.file == 0; }

struct Listing {
    recording rec;
    const char *name; /* of the file being edited */
    bool out_of_memory = false;

    size_t size() const { return rec.items.size(); }
    const Item &operator[](size_t i) const { return rec.items[i]; }
    const outcome &status() const { return rec.outcome; }

    /* The file something is in: the caller's name for the edited one. */
    string_view FileName(const recorded_location &at) const {
        return at.file == 0 ? string_view(name)
                            : string_view(rec.file_of(at).name);
    }

    /* The line of the NUL byte the edited file's reading stopped at, or 0
     * when it stopped at none. */
    size_t NulStop() const {
        if (rec.files.empty() || !rec.files[0].ended ||
            rec.files[0].stop.at_nul == 0)
            return 0;
        return rec.files[0].stop.line;
    }

    /* The first message with any text (the listing keeps the errors
     * only), or null. */
    const recorded_message *FirstError() const {
        for (const recorded_message &m : rec.messages)
            if (m.body.find_first_not_of(kMessageBlanks) != std::string::npos)
                return &m;
        return nullptr;
    }
};

struct Source {
    string_view text;
    const char *name;
    const params_edit_input *input;
};

/* How the editor reads a file: its errors kept, and the caller's includes
 * and size limit. */
inline options ReadOptions(const Source &src) {
    options o = record_options();
    o.level = 0;
    o.follow_includes = src.input->ignore_includes == 0;
    if (src.input->include_name != nullptr)
        o.include_name = src.input->include_name;
    o.max_file_size = src.input->max_file_size;
    return o;
}

/* Lists `text`'s items; running out of memory, for the parser or for the
 * listing, is told by out_of_memory. */
inline void Read(const Source &src, string_view text, Listing *l) noexcept {
    l->name = src.name;
    try {
        l->rec = record(params::text(text, src.name), ReadOptions(src));
    } catch (const std::bad_alloc &) {
        l->out_of_memory = true;
    } catch (const std::length_error &) {
        l->out_of_memory = true;
    }
    if (l->rec.outcome.result == result::out_of_memory)
        l->out_of_memory = true;
}

/* The same parse, each item handed to `each(const Item &)` as it comes and
 * let go of: the listing keeps the files, the messages and the outcome,
 * not the items (a check of a whole file's items need not hold them). */
template <class Each>
void ReadEach(const Source &src, string_view text, Listing *l,
              Each &&each) noexcept {
    l->name = src.name;
    try {
        const options o = ReadOptions(src);
        l->rec.outcome = record_each(
            params::text(text, src.name),
            [&](const recording &r, const record_event &e) {
                switch (e.what) {
                case record_event::kind::item:
                    each(r.items[e.index]);
                    break;
                case record_event::kind::message:
                    l->rec.messages.push_back(r.messages[e.index]);
                    break;
                case record_event::kind::file_end:
                    l->rec.files = r.files;
                    break;
                }
            },
            o);
    } catch (const std::bad_alloc &) {
        l->out_of_memory = true;
    } catch (const std::length_error &) {
        l->out_of_memory = true;
    }
    if (l->rec.outcome.result == result::out_of_memory)
        l->out_of_memory = true;
}

/* ---- Names as the parser delivers them ------------------------------ */

/* A name asked for as the parser would deliver it from a line: its runs
 * of blanks one space, none at either end. False when memory ran out. */
inline bool FoldBlanks(string_view name, Bytes *out) {
    bool blank = false;
    for (char c : name) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if ((blank && out->size() > 0 && !out->Append(' ')) || !out->Append(c))
            return false;
        blank = false;
    }
    return true;
}

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/* Whether a folded name asked for is the file's: byte for byte, or
 * ASCII case aside. */
inline bool SameName(string_view asked, string_view stored, bool any_case) {
    if (asked.size() != stored.size())
        return false;
    if (!any_case)
        return asked == stored;
    for (size_t i = 0; i < asked.size(); ++i)
        if (AsciiLower(asked[i]) != AsciiLower(stored[i]))
            return false;
    return true;
}

/* ---- Where things stand in the file's bytes ------------------------- */

inline size_t TextStart(string_view t) {
    return t.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

/* The file's line ending: the one its first line ends with. */
inline string_view LineEnding(string_view t) {
    const size_t lf = t.find('\n');
    return lf != string_view::npos && lf > 0 && t[lf - 1] == '\r' ? "\r\n"
                                                                  : "\n";
}

/* The start of the line that `at` is on. A NUL byte ends a line as far as
 * the parser goes: what follows it is read as a new one. */
inline size_t LineStart(string_view t, size_t at) {
    const size_t first = TextStart(t);
    while (at > first && t[at - 1] != '\n' && t[at - 1] != '\0')
        --at;
    return at;
}

/* Just after the line end (CR LF, LF or NUL) of an item's text. */
inline size_t LineEnd(string_view t, const Item &item) {
    const size_t end = item.where.offset + item.where.length;
    if (end + 1 < t.size() && t[end] == '\r' && t[end + 1] == '\n')
        return end + 2;
    if (end < t.size() && (t[end] == '\n' || t[end] == '\0'))
        return end + 1;
    return end;
}

/* The blanks before an item on its line (none when anything else is). */
inline string_view Indentation(string_view t, const Item &item) {
    const size_t start = LineStart(t, item.where.offset);
    const string_view lead = t.substr(start, item.where.offset - start);
    for (char c : lead)
        if (!IsBlank(c))
            return string_view();
    return lead;
}

/* A parameter's "=": the first, since a name cannot hold one. */
inline size_t EqualsSign(string_view t, const Item &item) {
    const size_t eq = t.substr(item.where.offset, item.where.length).find('=');
    return eq == string_view::npos ? kNone : item.where.offset + eq;
}

/* "=" with a blank on either side when the model parameter has one before
 * it, else as it has them: "x=1" and "x= 1" stay themselves. */
inline string_view Separator(string_view t, const Item *model) {
    const size_t eq = model != nullptr ? EqualsSign(t, *model) : kNone;
    if (eq == kNone)
        return " = ";
    if (eq > model->where.offset && IsBlank(t[eq - 1]))
        return " = ";
    return eq + 1 < t.size() && IsBlank(t[eq + 1]) ? "= " : "=";
}

/* How the end of a file continues. A backslash that ends a line (blanks
 * aside) continues it over the line break, and is dropped, so that the
 * one before it, if any, may continue it over the next break too: read
 * back from the file's last byte that is none of those (a backslash, a
 * blank, a CR or an LF), `pending` is the backslashes that no line break
 * has taken yet at the end, and `open` says that the last line break was
 * taken, so that the next line would be joined to the one before. CRs
 * count as blanks, which at most makes both say more than the parser
 * would do: never less. */
struct Tail {
    size_t pending;
    bool open;
};

inline bool IsTailByte(char c) {
    return c == '\\' || IsBlank(c) || c == '\r' || c == '\n';
}

inline Tail FileTail(string_view t) {
    size_t start = t.size();
    while (start > 0 && IsTailByte(t[start - 1]))
        --start;
    Tail tail{0, false};
    for (size_t p = start; p < t.size(); ++p) {
        if (t[p] == '\\') {
            ++tail.pending;
        } else if (t[p] == '\n') {
            tail.open = tail.pending > 0;
            tail.pending -= tail.open ? 1 : 0;
        }
    }
    return tail;
}

inline bool LastLineBlank(string_view t) {
    size_t end = t.size();
    if (end > 0 && t[end - 1] == '\n')
        --end;
    for (size_t p = end; p > TextStart(t) && t[p - 1] != '\n'; --p)
        if (!IsBlank(t[p - 1]) && t[p - 1] != '\r')
            return false;
    return true;
}

} // namespace editing
} // namespace params

#endif // PARAMS_EDITOR_EDITING_H
