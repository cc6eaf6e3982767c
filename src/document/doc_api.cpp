// SPDX-License-Identifier: MIT
// The C calls of the document (params/doc.h) over params::document: its
// lookups and conversions as they are, their exceptions turned into error
// records, and what C gets back allocated in one block it frees at once.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/alloc.h"
#include "params/doc.h"
#include "params/document.hpp"

// Lets C code load a parameter document into a handle, look settings up in it and read them as
// strings, numbers, booleans or lists. The getters check their arguments, ask the C++ document,
// and return the caller's fallback when no usable value is found. Failures go to an optional
// record that keeps the first one, so a caller can load, make a run of lookups and test the record
// once at the end. Its status is read before it is written, so it must be initialised before the
// first call, and cleared afterwards because it may own memory.
struct params_doc {
    params::document document;
};

namespace params {
namespace c_document {

namespace {

const char kOutOfMemory[] = "out of memory";

// Copies the strings into one block of the host allocator, their texts
// after their pointers, and returns what each pointer points to, or null.
char *Gather(const std::vector<std::string_view> &texts, std::size_t pointers,
             std::vector<char *> &starts) {
    // One slot more than asked for, which List() uses for its closing null. With 8-byte pointers,
    // the list "a", "bc" takes 3 * 8 = 24 bytes of slots and 2 + 3 bytes of text, 29 in all, with
    // the texts at offsets 24 and 26.
    std::size_t size = (pointers + 1) * sizeof(char *);
    for (std::string_view t : texts)
        size += t.size() + 1;
    starts.reserve(texts.size()); // nothing may throw once the block is had
    char *block = static_cast<char *>(params_malloc(size));
    if (block == nullptr)
        return nullptr;
    // The slots themselves are left unset here; a caller that asked for pointers fills them from
    // `starts`.
    char *at = block + (pointers + 1) * sizeof(char *);
    for (std::string_view t : texts) {
        starts.push_back(at);
        std::memcpy(at, t.data(), t.size());
        at += t.size();
        *at++ = '\0';
    }
    return block;
}

// Must work when nothing can be allocated: the texts are static and held_ stays null, so the
// record owns no memory.
void OutOfMemory(params_doc_error &e) {
    e = params_doc_error{};
    e.status = PARAMS_DOC_OUT_OF_MEMORY;
    e.file = "";
    e.name = "";
    e.message = kOutOfMemory;
}

// Fills the record, unless it holds an error already: the first one is
// what the caller sees.
void Fail(params_doc_error *error, params_doc_status status,
          std::string_view file, std::size_t line, std::size_t column,
          std::string_view name, std::string_view message) {
    if (error == nullptr || error->status != PARAMS_DOC_OK)
        return;
    try {
        std::vector<char *> starts;
        // No pointer slots are needed, as the record has its own fields for the three texts. They
        // are copied because the views may point into an exception or a temporary that is gone
        // once the caller looks.
        char *held = Gather({file, name, message}, 0, starts);
        if (held == nullptr)
            return OutOfMemory(*error);
        *error = params_doc_error{};
        error->status = status;
        error->file = starts[0];
        error->line = line;
        error->column = column;
        error->name = starts[1];
        error->message = starts[2];
        // The one pointer that owns the block; file, name and message only point into it and must
        // not be freed on their own.
        error->held_ = held;
    } catch (...) {
        // Building the vectors can throw too. That happens before the block is allocated, so
        // nothing leaks here.
        OutOfMemory(*error);
    }
}

void FailOutOfMemory(params_doc_error *error) {
    if (error != nullptr && error->status == PARAMS_DOC_OK)
        OutOfMemory(*error);
}

void FailLoad(params_doc_error *error, const parse_error &e) {
    Fail(error, PARAMS_DOC_LOAD_FAILED, e.file(), e.line(), e.column(), "",
         e.what());
    // Fail() may have run out of memory and recorded that instead; the parser's codes are then
    // left out, so that they do not sit beside an unrelated status.
    if (error != nullptr && error->status == PARAMS_DOC_LOAD_FAILED) {
        error->result = static_cast<params_result>(e.result());
        error->error = e.error();
    }
}

// With a null document, Fail() changes nothing if the load has already filled the same record, so
// the reason for the failed load survives the lookups that follow it.
bool Usable(const params_doc *doc, const char *section, const char *name,
            params_doc_error *error) {
    if (doc != nullptr && section != nullptr && name != nullptr)
        return true;
    // A document that did not load has said so already.
    Fail(error, PARAMS_DOC_BAD_ARGUMENT, "", 0, 0, "",
         "params_doc: a null document, section or name");
    return false;
}

// A null-terminated array of copies of the texts, or null (and an error).
char **List(const std::vector<std::string_view> &texts, size_t *count,
            params_doc_error *error) {
    // On success the caller owns the result and gives it back with params_doc_list_free(). When
    // memory runs out, `count` is not written, so it means something only beside a non-null
    // result.
    std::vector<char *> starts;
    char *block = Gather(texts, texts.size(), starts);
    if (block == nullptr) {
        FailOutOfMemory(error);
        return nullptr;
    }
    // The pointers lie at the very start of the block, so the list's address is also the address
    // to free, and the texts go with it.
    char **list = reinterpret_cast<char **>(block);
    std::copy(starts.begin(), starts.end(), list);
    list[texts.size()] = nullptr;
    if (count != nullptr)
        *count = texts.size();
    return list;
}

// Fields left null or 0 keep the value load_options starts with, so a zeroed params_options asks
// for the defaults, with includes followed.
load_options OptionsOf(const params_options &in, unsigned flags) {
    load_options o;
    o.follow_includes = in.ignore_includes == 0;
    if (in.include_name != nullptr)
        o.include_name = in.include_name;
    // 0 is the default, as params_parse() reads these fields.
    if (in.max_file_size != 0)
        o.max_file_size = in.max_file_size;
    if (in.max_include_depth != 0)
        o.max_include_depth = in.max_include_depth;
    if (in.max_includes != 0)
        o.max_includes = in.max_includes;
    if (in.max_include_bytes != 0)
        o.max_include_bytes = in.max_include_bytes;
    o.match = (flags & PARAMS_DOC_IGNORE_CASE) != 0 ? name_match::ignore_case
                                                    : name_match::exact;
    return o;
}

// Text wins when both text and path are given, and is taken by its length, not up to a NUL.
// Without text the path must not be null, which params_doc_load() checks first.
source SourceOf(const params_options &in) {
    std::string name = in.name != nullptr ? in.name : "";
    if (in.text != nullptr)
        return text(std::string_view(in.text, in.length), std::move(name));
    return file(in.path, std::move(name));
}

// The setting's value read as T, or nothing with the error filled: the
// message is the one convert() would throw.
template <class T>
bool Read(const setting &s, T &out, params_doc_error *error) {
    const detail::read_fault fault = detail::read_value(s.value, out);
    if (fault == detail::read_fault::none)
        return true;
    const bool range = fault == detail::read_fault::out_of_range;
    // Built only for its message and never thrown. Building it can still run out of memory, which
    // Get() catches.
    const conversion_error e(s.file, s.line, s.name, s.value,
                             range ? "is out of range"
                                   : detail::kind_problem<T>());
    Fail(error, range ? PARAMS_DOC_OUT_OF_RANGE : PARAMS_DOC_NOT_OF_TYPE,
         s.file.str(), s.line, s.column, s.name, e.what());
    return false;
}

// A setting that is not there gives the fallback without an error; one that is there but cannot be
// read as T gives the fallback and fills the record. Only the record tells the two apart.
template <class T>
T Get(const params_doc *doc, const char *section, const char *name, T fallback,
      params_doc_error *error) {
    if (!Usable(doc, section, name, error))
        return fallback;
    try {
        const setting *s = doc->document.find(section, name);
        T value{};
        return s != nullptr && Read(*s, value, error) ? value : fallback;
    } catch (...) {
        FailOutOfMemory(error);
        return fallback;
    }
}

// The views point into `strings`, which must outlive them. The callers here pass a call's result
// straight through to List() in one expression, so the strings last until they are copied.
std::vector<std::string_view> Views(const std::vector<std::string> &strings) {
    return std::vector<std::string_view>(strings.begin(), strings.end());
}

} // namespace

} // namespace c_document
} // namespace params

namespace doc_c = params::c_document;

// The record's file, name and message become invalid here, so copy what is still needed first.
// Resetting it drops the freed pointer and lets the record be used again.
extern "C" void params_doc_error_clear(params_doc_error *error) {
    if (error == nullptr)
        return;
    params_free(error->held_);
    *error = params_doc_error{};
}

extern "C" params_doc *params_doc_load(const params_options *input,
                                       unsigned flags,
                                       params_doc_error *error) {
    if (input == nullptr ||
        (input->text == nullptr && input->path == nullptr)) {
        doc_c::Fail(error, PARAMS_DOC_BAD_ARGUMENT, "", 0, 0, "",
                    "params_doc_load: no path and no text");
        return nullptr;
    }
    // Exceptions must not cross into C, so both handlers end in a null return. A parse_error keeps
    // its place and codes; anything else is recorded as out of memory.
    try {
        return new params_doc{params::document::load(
            doc_c::SourceOf(*input), doc_c::OptionsOf(*input, flags))};
    } catch (const params::parse_error &e) {
        doc_c::FailLoad(error, e);
    } catch (...) {
        doc_c::FailOutOfMemory(error);
    }
    return nullptr;
}

extern "C" params_doc *params_doc_load_file(const char *path,
                                            params_doc_error *error) {
    // Text stays null, so the path is what gets loaded, and a null path ends as a bad argument in
    // params_doc_load().
    params_options input = {};
    input.path = path;
    return params_doc_load(&input, 0, error);
}

extern "C" void params_doc_free(params_doc *doc) { delete doc; }

// There is no record to fill, so a null argument also answers 0, the same as a setting that is not
// there.
extern "C" int params_doc_has(const params_doc *doc, const char *section,
                              const char *name) {
    try {
        return doc != nullptr && section != nullptr && name != nullptr &&
               doc->document.find(section, name) != nullptr;
    } catch (...) {
        return 0; // memory ran out folding a name's blanks
    }
}

extern "C" const char *params_doc_get_string(const params_doc *doc,
                                             const char *section,
                                             const char *name,
                                             const char *fallback,
                                             params_doc_error *error) {
    if (!doc_c::Usable(doc, section, name, error))
        return fallback;
    try {
        const params::setting *s = doc->document.find(section, name);
        // Not a copy: the pointer leads into the setting's own value, so the caller must not free
        // it or use it after params_doc_free(). The fallback comes back as the same pointer that
        // was passed in, null included.
        return s != nullptr ? s->value.c_str() : fallback;
    } catch (...) {
        doc_c::FailOutOfMemory(error);
        return fallback;
    }
}

extern "C" long long params_doc_get_int(const params_doc *doc,
                                        const char *section, const char *name,
                                        long long fallback,
                                        params_doc_error *error) {
    return doc_c::Get<long long>(doc, section, name, fallback, error);
}

extern "C" int params_doc_get_bool(const params_doc *doc, const char *section,
                                   const char *name, int fallback,
                                   params_doc_error *error) {
    // The fallback goes through bool, so the result is 0 or 1 whatever was passed: a fallback of 5
    // comes back as 1.
    const bool value =
        doc_c::Get<bool>(doc, section, name, fallback != 0, error);
    return value ? 1 : 0;
}

extern "C" double params_doc_get_double(const params_doc *doc,
                                        const char *section, const char *name,
                                        double fallback,
                                        params_doc_error *error) {
    return doc_c::Get<double>(doc, section, name, fallback, error);
}

extern "C" char **params_doc_get_list(const params_doc *doc,
                                      const char *section, const char *name,
                                      const char *fallback, size_t *count,
                                      params_doc_error *error) {
    try {
        const params::setting *s = doc_c::Usable(doc, section, name, error)
                                       ? doc->document.find(section, name)
                                       : nullptr;
        // The fallback is text, split by the same read_list() as a setting's value. It is also
        // used after a bad argument, so the caller then gets both a list and a filled record.
        const char *text = s != nullptr          ? s->value.c_str()
                           : fallback != nullptr ? fallback
                                                 : "";
        return doc_c::List(doc_c::Views(params::detail::read_list(text)), count,
                           error);
    } catch (...) {
        doc_c::FailOutOfMemory(error);
        return nullptr;
    }
}

extern "C" char **params_doc_sections(const params_doc *doc, size_t *count,
                                      params_doc_error *error) {
    try {
        // The empty strings only satisfy the checks on section and name, so that the document
        // alone is tested. A null one gives a list holding just the closing null, with a count of
        // 0; a null result means that memory ran out.
        if (!doc_c::Usable(doc, "", "", error))
            return doc_c::List({}, count, error);
        return doc_c::List(doc_c::Views(doc->document.sections()), count,
                           error);
    } catch (...) {
        doc_c::FailOutOfMemory(error);
        return nullptr;
    }
}

extern "C" char **params_doc_names(const params_doc *doc, const char *section,
                                   size_t *count, params_doc_error *error) {
    try {
        // As for the sections, a null document or section gives an empty list that still has to be
        // freed, plus the error.
        if (!doc_c::Usable(doc, section, "", error))
            return doc_c::List({}, count, error);
        std::vector<std::string_view> names;
        for (const params::named_setting &item : doc->document.items(section))
            names.push_back(item.name);
        return doc_c::List(names, count, error);
    } catch (...) {
        doc_c::FailOutOfMemory(error);
        return nullptr;
    }
}

// Takes the list pointer as it was returned. The strings share its block, so they must not be
// freed one by one or used afterwards.
extern "C" void params_doc_list_free(char **list) { params_free(list); }
