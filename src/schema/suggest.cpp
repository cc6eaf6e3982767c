// SPDX-License-Identifier: MIT
// "Did you mean": the schema's names nearest to an unknown one, by edit
// distance, and only those close enough to be a slip of the hand.
#include <algorithm>

#include "schema_impl.h"

namespace params::schema_detail {
namespace {

// Levenshtein distance, one row at a time.
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::vector<std::string> suggestions(std::string_view name,
                                     const std::vector<std::string> &candidates,
                                     bool case_sensitive) {
    const std::string wanted = match_key(name, case_sensitive);
    const std::size_t limit = std::max<std::size_t>(2, wanted.size() / 3);
    std::vector<std::pair<std::size_t, std::string>> close;
    for (const std::string &c : candidates) {
        const std::size_t d = distance(wanted, match_key(c, case_sensitive));
        if (d <= limit)
            close.emplace_back(d, c);
    }
    std::stable_sort(
        close.begin(), close.end(),
        [](const auto &x, const auto &y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < close.size() && i < 2; ++i)
        out.push_back(close[i].second);
    return out;
}

} // namespace params::schema_detail
