// SPDX-License-Identifier: MIT
// The JSON output writes piece by piece what one nlohmann document for the
// whole run, dumped with an indent of 2, would hold: the same bytes, for
// runs of every shape, including files whose sections and messages pass
// the part that is kept in memory and go through a temporary file.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "output.h"
#include "support/rng.h"

namespace {

using json = nlohmann::ordered_json;

// A line or column as the document holds it: null for 0.
json Position(size_t n) { return n == 0 ? json(nullptr) : json(n); }

// A file name: null when there is none, or it is empty (not known).
json File(const char *file) {
    return file == nullptr || *file == '\0' ? json(nullptr) : json(file);
}

// The document built whole, as the tool once did.
class Reference {
  public:
    void BeginFile(const std::string &path) {
        path_ = path;
        file_ = json::object();
        file_["path"] = path;
        file_["ok"] = false;
        file_["sections"] = json::array();
        file_["messages"] = json::array();
    }
    void Section(const std::string &name, const params_location *where) {
        json section = {{"name", name}};
        section["file"] = File(where != nullptr ? where->file : nullptr);
        section["line"] = Position(where != nullptr ? where->line : 0);
        section["column"] = Position(where != nullptr ? where->column : 0);
        section["parameters"] = json::array();
        file_["sections"].push_back(std::move(section));
    }
    void Parameter(const std::string &name, const std::string &value,
                   const params_location *where) {
        json &sections = file_["sections"];
        if (sections.empty())
            sections.push_back({{"name", nullptr},
                                {"file", path_},
                                {"line", nullptr},
                                {"column", nullptr},
                                {"parameters", json::array()}});
        const params_location none{};
        const params_location &at = where != nullptr ? *where : none;
        json parameter = {{"name", name}, {"value", value}};
        parameter["file"] = File(where != nullptr ? at.file : nullptr);
        parameter["line"] = Position(at.line);
        parameter["column"] = Position(at.column);
        parameter["value_line"] = Position(at.value_line);
        parameter["value_column"] = Position(at.value_column);
        sections.back()["parameters"].push_back(std::move(parameter));
    }
    void Message(const params_dump::Message &m) {
        json message = {{"level", m.level}, {"text", std::string(m.text)}};
        message["file"] = File(std::string(m.file).c_str());
        message["line"] = Position(m.line);
        message["column"] = Position(m.column);
        file_["messages"].push_back(std::move(message));
    }
    void EndFile(bool ok) {
        file_["ok"] = ok;
        files_.push_back(std::move(file_));
    }
    std::string Finish() {
        const json document = {{"files", std::move(files_)}};
        return document.dump(2, ' ', false, json::error_handler_t::replace) +
               "\n";
    }

  private:
    std::string path_;
    json file_;
    json files_ = json::array();
};

// Bytes of any value, some of them not UTF-8, or ones that need escapes.
std::string Text(params_test::Rng &rng, size_t max_length) {
    std::string s(rng.Below(max_length + 1), '\0');
    for (char &c : s)
        c = rng.Chance(80) ? static_cast<char>('a' + rng.Below(26))
                           : static_cast<char>(rng.Below(256));
    return s;
}

// A file name: bytes of any value but NUL, which ends a C string.
std::string FileText(params_test::Rng &rng, size_t max_length) {
    std::string s = Text(rng, max_length);
    for (char &c : s)
        if (c == '\0')
            c = 'z';
    return s;
}

// A line or column: 0 (not known) now and then.
size_t Place(params_test::Rng &rng) {
    return rng.Chance(10) ? 0 : rng.Range(1, 100000);
}

std::string Written(const std::function<void(params_dump::Output &)> &feed) {
    std::FILE *file = std::tmpfile();
    if (file == nullptr)
        return "(no temporary file)";
    {
        std::unique_ptr<params_dump::Output> out =
            params_dump::MakeJsonOutput(file);
        feed(*out);
    }
    std::string text;
    std::rewind(file);
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

TEST(JsonOutput, WritesWhatTheWholeDocumentWould) {
    struct Case {
        const char *name;
        int files;
        size_t events;      // at most, in each file
        size_t text_length; // at most
    };
    const Case cases[] = {
        {"no file", 0, 0, 0},
        {"empty files", 3, 0, 0},
        {"small files", 20, 12, 10},
        // Several megabytes of sections and messages in one file.
        {"large files", 2, 40000, 100},
    };
    params_test::Rng rng(11);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reference reference;
        const std::string written = Written([&](params_dump::Output &out) {
            for (int f = 0; f < c.files; ++f) {
                const std::string path = Text(rng, 12);
                reference.BeginFile(path);
                out.BeginFile(path);
                const size_t events = rng.Range(c.events / 2, c.events);
                for (size_t e = 0; e < events; ++e) {
                    const std::string a = Text(rng, c.text_length);
                    const std::string b = Text(rng, c.text_length);
                    const std::string file = FileText(rng, c.text_length);
                    const int level = static_cast<int>(rng.Below(4));
                    params_location at{};
                    at.file = file.c_str();
                    at.line = Place(rng);
                    at.column = Place(rng);
                    at.value_line = Place(rng);
                    at.value_column = Place(rng);
                    // Without locations the tool hands on none.
                    const params_location *where =
                        rng.Chance(10) ? nullptr : &at;
                    switch (rng.Below(4)) {
                    case 0:
                        reference.Section(a, where);
                        out.Section(a, where);
                        break;
                    case 1: {
                        const params_dump::Message m{
                            level,
                            a,
                            b,
                            "Section",
                            rng.Chance(10) ? std::string_view() : file,
                            at.line,
                            at.column,
                            rng.Chance(50)};
                        reference.Message(m);
                        // Kept, and left for standard error as well.
                        EXPECT_FALSE(out.TakeMessage(m));
                        break;
                    }
                    default:
                        reference.Parameter(a, b, where);
                        out.Parameter(a, b, where);
                        break;
                    }
                    out.Result(1); // not part of the document
                }
                const bool ok = rng.Chance(50);
                reference.EndFile(ok);
                out.EndFile(ok);
            }
            out.Finish();
        });
        const std::string expected = reference.Finish();
        // Where they part, rather than megabytes of both.
        size_t at = 0;
        while (at < written.size() && at < expected.size() &&
               written[at] == expected[at])
            ++at;
        const size_t from = at > 200 ? at - 200 : 0;
        EXPECT_EQ(written.substr(from, 400), expected.substr(from, 400))
            << "from byte " << from;
        EXPECT_EQ(written.size(), expected.size());
        if (c.events > 10000) {
            EXPECT_GT(written.size(), size_t(3) << 20);
        }
    }
}

} // namespace
