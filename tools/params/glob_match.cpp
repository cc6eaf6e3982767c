// SPDX-License-Identifier: MIT
#include "glob_match.h"

namespace params_cli {

namespace {

// Matches the set that starts at glob[i] (just past '[') against c;
// *end is past its ']'. False with *end == npos for an unclosed '['.
bool InSet(const std::string &glob, size_t i, char c, size_t *end) {
    const bool negated = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
    if (negated)
        ++i;
    bool found = false;
    // A ']' in first place is a member, not the end: "[]a]" holds ']' and 'a'. With a negation,
    // first is the place after the '!' or '^'.
    for (size_t first = i; i < glob.size(); ++i) {
        if (glob[i] == ']' && i != first) {
            *end = i + 1;
            return found != negated && c != '/';
        }
        char low = glob[i];
        if (low == '\\' && i + 1 < glob.size())
            low = glob[++i];
        char high = low;
        // A '-' just before the ']' is plain, so "[a-]" holds 'a' and '-'. In "[a-c]" i moves on
        // to the 'c', and the loop's own step then reaches the ']'.
        if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
            i += 2;
            high = glob[i] == '\\' && i + 1 < glob.size() ? glob[++i] : glob[i];
        }
        if (low <= c && c <= high)
            found = true;
    }
    *end = std::string::npos;
    return false;
}

// Matches glob from g on against path from p. Each turn of the loop uses up one byte of path,
// except at a '*', which is settled by calling Match again on the rest of both.
bool Match(const std::string &glob, size_t g, const std::string &path,
           size_t p) {
    while (g < glob.size()) {
        const char want = glob[g];
        if (want == '*') {
            while (g < glob.size() && glob[g] == '*')
                ++g;
            // The '*' takes nothing first, then one byte more each time: for "a*c" and "abbc", q
            // goes 1, 2, 3. The end is tested after the call, so a last '*' also matches an empty
            // rest.
            for (size_t q = p;; ++q) {
                if (Match(glob, g, path, q))
                    return true;
                if (q == path.size() || path[q] == '/')
                    return false;
            }
        }
        if (p == path.size())
            return false;
        if (want == '?') {
            if (path[p] == '/')
                return false;
            ++g;
        } else if (want == '[') {
            size_t end = 0;
            const bool in = InSet(glob, g + 1, path[p], &end);
            if (end == std::string::npos) { // a plain '['
                if (path[p] != '[')
                    return false;
                ++g;
            } else if (!in) {
                return false;
            } else {
                g = end;
            }
        } else {
            // A '\' that ends the glob has nothing to make plain and stands for itself.
            const char plain =
                want == '\\' && g + 1 < glob.size() ? glob[++g] : want;
            if (path[p] != plain)
                return false;
            ++g;
        }
        ++p;
    }
    return p == path.size();
}

} // namespace

bool GlobMatches(const std::string &glob, const std::string &path) {
    return Match(glob, 0, path, 0);
}

} // namespace params_cli
