// SPDX-License-Identifier: MIT
//
// Test support: reading the rows of a reference page's tables, for the
// tests that hold a page against the library's own table. No test
// framework, and no <regex> (whose inlined code gcc's sanitizer builds
// warn about).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace params_test {

// The cells of a Markdown table row "| a | `b` | c |", blanks around each
// trimmed; nothing for a line that is no row.
inline std::vector<std::string> Cells(std::string_view line) {
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return cells;
    line = line.substr(1, line.size() - 2);
    for (;;) {
        const size_t bar = line.find('|');
        std::string_view cell = line.substr(0, bar);
        while (!cell.empty() && cell.front() == ' ')
            cell.remove_prefix(1);
        while (!cell.empty() && cell.back() == ' ')
            cell.remove_suffix(1);
        cells.emplace_back(cell);
        if (bar == std::string_view::npos)
            return cells;
        line.remove_prefix(bar + 1);
    }
}

// The text between a cell's backticks ("`x`" gives "x"); "" when the cell
// is not one code span.
inline std::string Code(std::string_view cell) {
    if (cell.size() < 2 || cell.front() != '`' || cell.back() != '`' ||
        cell.substr(1, cell.size() - 2).find('`') != std::string_view::npos)
        return "";
    return std::string(cell.substr(1, cell.size() - 2));
}

// Words of lower-case letters joined by single hyphens: "empty-name".
inline bool IsKebab(std::string_view name) {
    if (name.empty() || name.front() == '-' || name.back() == '-')
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '-' ? name[i - 1] == '-' : (c < 'a' || c > 'z'))
            return false;
    }
    return true;
}

// The fields of a line split at each tab.
inline std::vector<std::string> TabFields(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        const size_t tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

} // namespace params_test
