/* SPDX-License-Identifier: MIT */
// The files open in the current include chain: where an include points,
// and whether following it would loop or nest too deep.
#ifndef PARAMS_DUMP_INCLUDE_CHAIN_H
#define PARAMS_DUMP_INCLUDE_CHAIN_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace params_dump {

// Includes nest at most this deep; the file named on the command line is
// level 0.
constexpr int kMaxIncludeDepth = 32;

// The file an include names: `value` itself when it is absolute or when
// `including` has no directory part, else the directory of `including`,
// a '/', and `value`.
std::string ResolveInclude(std::string_view including, std::string_view value);

class IncludeChain {
  public:
    enum class Verdict { kFollow, kLoop, kTooDeep };

    // `shown`: the name used in messages and for resolving relative
    // includes; `st`: what stat() said of the file, or null when it could
    // not be examined.
    void Push(std::string shown, const struct stat *st);
    void Pop();
    void Clear() { files_.clear(); }

    // The innermost open file (the chain must not be empty).
    const std::string &Current() const { return files_.back().shown; }

    // Whether the file `st` describes may be included from the innermost
    // file. A file that cannot be examined (null) is followed, so that the
    // parser reports why it cannot be opened.
    Verdict Check(const struct stat *st) const;

  private:
    struct File {
        std::string shown;
        bool known; // whether dev and ino were read
        dev_t dev;
        ino_t ino;
    };
    std::vector<File> files_;
};

} // namespace params_dump

#endif // PARAMS_DUMP_INCLUDE_CHAIN_H
