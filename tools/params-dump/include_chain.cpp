// SPDX-License-Identifier: MIT
#include "include_chain.h"

namespace params_dump {

std::string ResolveInclude(std::string_view including, std::string_view value) {
    const size_t slash = including.rfind('/');
    // Without a '/' in the including name there is no directory to prepend. From "conf/a.conf",
    // the value "b.conf" gives "conf/b.conf"; from "/a.conf" the prefix is empty and the result is
    // "/b.conf".
    if ((!value.empty() && value[0] == '/') || slash == std::string_view::npos)
        return std::string(value);
    std::string path(including.substr(0, slash));
    path += '/';
    path += value;
    return path;
}

void IncludeChain::Push(std::string shown, const struct stat *st) {
    files_.push_back({std::move(shown), st != nullptr,
                      st != nullptr ? st->st_dev : dev_t(),
                      st != nullptr ? st->st_ino : ino_t()});
}

void IncludeChain::Pop() { files_.pop_back(); }

IncludeChain::Verdict IncludeChain::Check(const struct stat *st) const {
    if (st != nullptr) {
        // Device and inode identify a file under whatever name it was reached. Popped files no
        // longer count, so including one file twice in a row is no loop.
        for (const File &f : files_)
            if (f.known && f.dev == st->st_dev && f.ino == st->st_ino)
                return Verdict::kLoop;
    }
    // The first file is level 0, so the size is the level the new file would get: 32 is still
    // followed, 33 is not.
    if (static_cast<int>(files_.size()) > kMaxIncludeDepth)
        return Verdict::kTooDeep;
    return Verdict::kFollow;
}

} // namespace params_dump
