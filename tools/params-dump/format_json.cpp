// SPDX-License-Identifier: MIT
// --format=json: one document for the whole run:
//
//   {"files": [{"path": "a.conf", "ok": true,
//               "sections": [{"name": null, "file": "a.conf", "line": null,
//                             "column": null, "parameters": [...]},
//                            {"name": "global", "file": "a.conf",
//                             "line": 3, "column": 1, "parameters":
//                                 [{"name": "n", "value": "v",
//                                   "file": "a.conf", "line": 4,
//                                   "column": 5, "value_line": 4,
//                                   "value_column": 9}]}],
//               "messages": [{"level": 1, "text": "params:...",
//                             "file": "a.conf", "line": 6,
//                             "column": 5}]}]}
//
// Sections stay in file order and are never merged; parameters before the
// first section go into a leading section whose name is null. "file" is
// the file an item or message is in (an include's, for what it holds); a
// line or column that is not known, or a message about a file as a whole,
// is null. Bytes that are not UTF-8 are written as U+FFFD.
//
// The document is written as nlohmann's dump(2) would write it, but piece
// by piece, so that memory does not grow with the input: each file as it
// ends. A file's "ok" comes before its sections and is known only at its
// end, so its sections and messages are held as text until then, in memory
// while they are small and in a temporary file after that.
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "output.h"

namespace params_dump {

namespace {

using json = nlohmann::json;

// A JSON string, as dump() writes one.
std::string Quote(std::string_view bytes) {
    return json(std::string(bytes))
        .dump(-1, ' ', false, json::error_handler_t::replace);
}

// A line or column, or null for 0: not known, or the file as a whole.
std::string Position(size_t n) { return n == 0 ? "null" : std::to_string(n); }

// A file name, or null when it is not known.
std::string FileName(std::string_view file) {
    return file.empty() ? "null" : Quote(file);
}

// An object as dump(2) writes it at `indent` columns, from its members'
// JSON texts.
std::string
Object(size_t indent,
       std::initializer_list<std::pair<const char *, std::string>> members) {
    const std::string pad(indent, ' ');
    std::string text = pad + "{";
    const char *separator = "\n";
    for (const auto &[key, value] : members) {
        text += separator + pad + "  \"" + key + "\": " + value;
        separator = ",\n";
    }
    return text + "\n" + pad + "}";
}

// Text kept for later, in memory up to kInMemory bytes, then in a
// temporary file (or still in memory when none can be made).
class Spool {
  public:
    Spool() = default;
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;
    ~Spool() { Drop(); }

    bool Empty() const { return empty_; }

    void Write(std::string_view text) {
        empty_ = false;
        if (file_ == nullptr && buffer_.size() + text.size() > kInMemory) {
            file_ = std::tmpfile();
            if (file_ != nullptr) {
                Put(buffer_);
                std::string().swap(buffer_);
            }
        }
        if (file_ != nullptr)
            Put(text);
        else
            buffer_ += text;
    }

    // Writes all that was kept to `out`, and empties the spool.
    void MoveTo(std::FILE *out) {
        if (file_ != nullptr) {
            if (std::fflush(file_) != 0 || std::ferror(file_) != 0)
                Failed();
            std::rewind(file_);
            char chunk[65536];
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
                std::fwrite(chunk, 1, got, out);
            if (std::ferror(file_) != 0)
                Failed();
        } else {
            std::fwrite(buffer_.data(), 1, buffer_.size(), out);
        }
        Drop();
    }

  private:
    static constexpr size_t kInMemory = size_t(1) << 20;

    void Put(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), file_);
    }

    [[noreturn]] static void Failed() {
        throw std::runtime_error(std::string("temporary file: ") +
                                 std::strerror(errno));
    }

    void Drop() {
        if (file_ != nullptr)
            std::fclose(file_);
        file_ = nullptr;
        std::string().swap(buffer_);
        empty_ = true;
    }

    std::string buffer_;
    std::FILE *file_ = nullptr;
    bool empty_ = true;
};

// The indents of dump(2): files at 4 columns, their keys at 6, sections
// and messages at 8, their keys at 10, parameters at 12, their keys at 14.
class JsonOutput : public Output {
  public:
    explicit JsonOutput(std::FILE *out) : out_(out) {}

    void BeginFile(std::string_view path) override {
        path_ = Quote(path);
        section_open_ = false;
    }

    void Section(std::string_view name, const params_location *where) override {
        if (where != nullptr)
            OpenSection(Quote(name), FileName(where->file), where->line,
                        where->column);
        else
            OpenSection(Quote(name), "null", 0, 0);
    }

    void Parameter(std::string_view name, std::string_view value,
                   const params_location *where) override {
        if (!section_open_) // the file's own, whatever file this one is in
            OpenSection("null", path_, 0, 0);
        sections_.Write(parameters_++ == 0 ? "[\n" : ",\n");
        const params_location none{};
        const params_location &at = where != nullptr ? *where : none;
        sections_.Write(
            Object(12, {{"name", Quote(name)},
                        {"value", Quote(value)},
                        {"file", where != nullptr ? FileName(at.file) : "null"},
                        {"line", Position(at.line)},
                        {"column", Position(at.column)},
                        {"value_line", Position(at.value_line)},
                        {"value_column", Position(at.value_column)}}));
    }

    bool TakeMessage(const Message &m) override {
        if (!messages_.Empty())
            messages_.Write(",\n");
        messages_.Write(Object(8, {{"level", std::to_string(m.level)},
                                   {"text", Quote(m.text)},
                                   {"file", FileName(m.file)},
                                   {"line", Position(m.line)},
                                   {"column", Position(m.column)}}));
        return false; // kept here, and shown on standard error as well
    }

    void EndFile(bool ok) override {
        CloseSection();
        Write(files_++ == 0 ? "{\n  \"files\": [\n" : ",\n");
        Write("    {\n      \"path\": " + path_ + ",\n      \"ok\": " +
              (ok ? "true" : "false") + ",\n      \"sections\": ");
        WriteList(sections_);
        Write(",\n      \"messages\": ");
        WriteList(messages_);
        Write("\n    }");
    }

    void Finish() override {
        Write(files_ == 0 ? "{\n  \"files\": []\n}\n" : "\n  ]\n}\n");
    }

  private:
    void Write(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    // A list of a file's: "[]", or its entries between brackets.
    void WriteList(Spool &entries) {
        if (entries.Empty()) {
            Write("[]");
            return;
        }
        Write("[\n");
        entries.MoveTo(out_);
        Write("\n      ]");
    }

    // `file` as JSON text.
    void OpenSection(const std::string &quoted_name, const std::string &file,
                     size_t line, size_t column) {
        CloseSection();
        sections_.Write((sections_.Empty() ? "" : ",\n") +
                        std::string("        {\n"
                                    "          \"name\": ") +
                        quoted_name + ",\n          \"file\": " + file +
                        ",\n          \"line\": " + Position(line) +
                        ",\n          \"column\": " + Position(column) +
                        ",\n"
                        "          \"parameters\": ");
        section_open_ = true;
        parameters_ = 0;
    }

    void CloseSection() {
        if (!section_open_)
            return;
        sections_.Write(parameters_ == 0 ? "[]\n        }"
                                         : "\n          ]\n        }");
        section_open_ = false;
    }

    std::FILE *out_;
    int files_ = 0;
    std::string path_; // quoted
    Spool sections_;
    Spool messages_;
    bool section_open_ = false;
    size_t parameters_ = 0; // in the open section
};

} // namespace

std::unique_ptr<Output> MakeJsonOutput(std::FILE *out) {
    return std::make_unique<JsonOutput>(out);
}

} // namespace params_dump
