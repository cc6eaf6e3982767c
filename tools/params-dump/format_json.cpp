// --format=json: one document for the whole run, written when the last file
// is done:
//
//   {"files": [{"path": "a.conf", "ok": true,
//               "sections": [{"name": null, "parameters": [...]},
//                            {"name": "global", "parameters":
//                                 [{"name": "n", "value": "v"}]}],
//               "messages": [{"level": 1, "text": "params:..."}]}]}
//
// Sections stay in file order and are never merged; parameters before the
// first section go into a leading section whose name is null. Bytes that
// are not UTF-8 are written as U+FFFD.
#include <string>

#include <nlohmann/json.hpp>

#include "output.h"

namespace params_dump {

namespace {

// Keys stay in the order written: path, ok, sections, messages.
using json = nlohmann::ordered_json;

class JsonOutput : public Output {
  public:
    explicit JsonOutput(std::FILE *out) : out_(out) {}

    void BeginFile(std::string_view path) override {
        file_ = json::object();
        file_["path"] = std::string(path);
        file_["ok"] = false;
        file_["sections"] = json::array();
        file_["messages"] = json::array();
    }

    void Section(std::string_view name) override {
        file_["sections"].push_back(
            {{"name", std::string(name)}, {"parameters", json::array()}});
    }

    void Parameter(std::string_view name, std::string_view value) override {
        json &sections = file_["sections"];
        if (sections.empty())
            sections.push_back(
                {{"name", nullptr}, {"parameters", json::array()}});
        sections.back()["parameters"].push_back(
            {{"name", std::string(name)}, {"value", std::string(value)}});
    }

    void Message(int level, std::string_view text) override {
        file_["messages"].push_back(
            {{"level", level}, {"text", std::string(text)}});
    }

    void EndFile(bool ok) override {
        file_["ok"] = ok;
        files_.push_back(std::move(file_));
    }

    void Finish() override {
        const json document = {{"files", std::move(files_)}};
        const std::string text =
            document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
        std::fwrite(text.data(), 1, text.size(), out_);
    }

  private:
    std::FILE *out_;
    json file_;
    json files_ = json::array();
};

} // namespace

std::unique_ptr<Output> MakeJsonOutput(std::FILE *out) {
    return std::make_unique<JsonOutput>(out);
}

} // namespace params_dump
