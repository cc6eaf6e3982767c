// SPDX-License-Identifier: MIT
// Which schema a file names for itself: a "#:schema PATH" comment near its
// top, or the nearest .params.json above it, whose globs map paths to
// schemas. Neither needs the schema layer itself.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform.h"
#include "schema_use.h"

namespace params_cli {

namespace {

namespace fs = std::filesystem;

constexpr int kSchemaCommentLines = 5;
constexpr const char *kProjectFile = ".params.json";

constexpr std::size_t kSchemaCommentBytes = 4096;

// "#:schema PATH" (or ";:schema PATH") in one of the first lines of
// `head`, the file's first bytes.
std::optional<std::string> SchemaCommentIn(const std::string &head) {
    std::istringstream lines(head);
    std::string line;
    for (int i = 0; i < kSchemaCommentLines && std::getline(lines, line); ++i) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos ||
            (line[start] != '#' && line[start] != ';') ||
            line.compare(start + 1, 8, ":schema ") != 0)
            continue;
        std::string path = line.substr(start + 9);
        const std::size_t first = path.find_first_not_of(" \t");
        const std::size_t last = path.find_last_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        return path.substr(first, last - first + 1);
    }
    return std::nullopt;
}

// The same comment read from the file, within its first bytes: a device
// such as /dev/zero is never read to its end.
std::optional<std::string> SchemaComment(const fs::path &file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string head(kSchemaCommentBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return SchemaCommentIn(head);
}

// The schema the project file at `project` gives `relative`, if any glob
// of it matches.
std::optional<std::string> ProjectSchema(const fs::path &project,
                                         const std::string &relative) {
    std::ifstream in(project);
    nlohmann::ordered_json j;
    try {
        j = nlohmann::ordered_json::parse(in);
    } catch (const nlohmann::json::parse_error &e) {
        throw std::runtime_error(project.string() +
                                 ": invalid JSON: " + e.what());
    }
    if (!j.is_object() || !j.contains("schemas") || !j["schemas"].is_object())
        throw std::runtime_error(project.string() +
                                 ": /schemas: not an object of GLOB: PATH");
    for (const auto &[glob, path] : j["schemas"].items()) {
        if (!path.is_string())
            throw std::runtime_error(project.string() + ": /schemas/" + glob +
                                     ": not a path");
        if (PathGlobMatches(glob, relative))
            return (project.parent_path() / path.get<std::string>()).string();
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> DiscoverSchema(const std::string &file) {
    return DiscoverSchema(file, std::nullopt);
}

std::optional<std::string>
DiscoverSchema(const std::string &file,
               const std::optional<std::string_view> &text) {
    if (file == "-")
        return std::nullopt;
    const fs::path path(file);
    const auto named =
        text ? SchemaCommentIn(std::string(text->substr(
                   0, std::min(text->size(), kSchemaCommentBytes))))
             : SchemaComment(path);
    if (named)
        return (path.parent_path() / *named).lexically_normal().string();
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    if (ec)
        return std::nullopt;
    for (fs::path dir = absolute.parent_path();; dir = dir.parent_path()) {
        const fs::path project = dir / kProjectFile;
        if (fs::is_regular_file(project, ec)) {
            auto schema = ProjectSchema(
                project, absolute.lexically_relative(dir).generic_string());
            if (!schema)
                return std::nullopt;
            // Relative to where the command runs when the file's path was.
            const fs::path found(*schema);
            return path.is_relative()
                       ? found.lexically_relative(fs::current_path(ec))
                             .lexically_normal()
                             .string()
                       : found.lexically_normal().string();
        }
        if (dir == dir.parent_path())
            return std::nullopt;
    }
}

} // namespace params_cli
