// SPDX-License-Identifier: MIT
#include "schema_explain.h"

#include <nlohmann/json.hpp>

namespace params_cli {

namespace {

// Turns a parameter's schema into indented text lines for display. SchemaLines asks the Schema for
// the parameter's JSON, its default and its description, and adds a line for each part that is
// present. Joined flattens the JSON arrays for the type and enum lines, with strings unquoted and
// other values as JSON.
std::string Joined(const nlohmann::json &values) {
    std::string out;
    for (const auto &v : values)
        out += (out.empty() ? "" : ", ") +
               (v.is_string() ? v.get<std::string>() : v.dump());
    return out;
}

} // namespace

std::string SchemaLines(const Schema &schema, const std::string &section,
                        const std::string &name) {
    std::string out;
    const nlohmann::json p = schema.ParameterSchema(section, name);
    // The type may be one name or a list: ["integer","null"] prints as "integer, null".
    if (p.is_object() && p.contains("type"))
        out += "  type: " +
               (p["type"].is_array() ? Joined(p["type"])
                                     : p["type"].get<std::string>()) +
               "\n";
    // A missing bound stays blank: a minimum of 1 alone prints "1..".
    if (p.is_object() && (p.contains("minimum") || p.contains("maximum")))
        out +=
            "  range: " + (p.contains("minimum") ? p["minimum"].dump() : "") +
            ".." + (p.contains("maximum") ? p["maximum"].dump() : "") + "\n";
    if (const auto d = schema.Default(section, name))
        out += "  default: " + *d + "\n";
    if (p.is_object() && p.contains("enum") && p["enum"].is_array())
        out += "  allowed: " + Joined(p["enum"]) + "\n";
    if (p.is_object() && p.value("deprecated", false))
        out += "  deprecated\n";
    if (const auto d = schema.Description(section, name))
        out += "  description: " + *d + "\n";
    return out;
}

} // namespace params_cli
