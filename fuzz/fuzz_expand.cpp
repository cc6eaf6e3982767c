// SPDX-License-Identifier: MIT
//
// The parser against its reference build, as fuzz_differential, on long
// inputs grown from short ones: a few bytes say which slices of the text to
// repeat and how often, so that a fuzzer working on inputs of a few KB
// reaches lines and files of megabytes, the line buffer's growth steps by
// the thousand, the fast paths' long runs and the continuation test's long
// walks (past its 512-byte shortcut). Besides events, messages, results
// and allocations, the two builds must agree on where the parse stopped
// (params_last_stop), which must point at a NUL byte when it says a NUL
// ended the parse. With PARAMS_EXPAND_OUT=DIR the expanded files are
// written to DIR as well (main.conf, inc.conf).
//
// Input:
//   byte 0      the host settings (ApplySettings in fuzz_support.h)
//   byte 1      the allocating call to fail (0: none)
//   byte 2      bits 0-2: how many repeat records follow (0-7); bits 3-4:
//               the most bytes that the expansion gives, 1 MB, 256 KB, 64 KB
//               or 16 KB (at most 16 KB in a double-byte code page)
//   5 bytes     per record: the slice's offset in the text (2 bytes, little
//               endian, modulo the text's length), its length less one,
//               and how many times it stands in the result less one (2
//               bytes, little endian)
//   the rest    the text: the main file, up to an optional "\n~~\n" after
//               which comes "inc.conf" (a parameter named "include" parses
//               the file it names)
// The repeats expand the main file alone (offsets are taken in it). A slice
// that lies inside another is repeated within each copy of it; one that
// straddles an earlier slice's end is ignored. The result is cut at its
// limit, and once it holds 20,000 newlines and NUL bytes each slice
// stands there only once more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "params/params.h"
#include "support/differential.h"

// The reference build's params_last_stop, renamed as its pm_process is.
extern "C" int params_reference_last_stop(params_stop *stop);

namespace {

// What an input costs is mostly the events and messages that each build
// records (some 20 us apiece for both under the sanitizers), and each
// newline or NUL byte ends at most one item: a megabyte of two-byte lines
// took 10 s. So the lines are counted as well as the bytes. In a
// double-byte code page the reference build walks a continued line from
// its start on every backslash, which makes a long one cost its length
// squared.
constexpr size_t kMaxBytes = size_t{1} << 20;
constexpr size_t kMaxBytesMultibyte = size_t{16} << 10;
constexpr size_t kMaxLines = 20000;
// The include file is parsed up to 32 times (itself included 4 deep), so it
// stays short.
constexpr size_t kMaxIncludeBytes = 4096;
// No parameter's value can name the main file (a value holds no newline),
// so its long text is parsed once.
const char kMainName[] = "main.conf\n";
constexpr size_t kRecordSize = 5;

struct Repeat {
    size_t begin, end, count;
    std::vector<size_t> inner; // indexes of the repeats inside this one
};

class Expander {
  public:
    Expander(const std::string &text, std::vector<Repeat> repeats, size_t cap)
        : text_(text), repeats_(std::move(repeats)), cap_(cap) {
        // Outer slices before the ones they hold; of two that straddle, the
        // later is ignored.
        std::sort(repeats_.begin(), repeats_.end(),
                  [](const Repeat &a, const Repeat &b) {
                      return a.begin != b.begin ? a.begin < b.begin
                                                : a.end > b.end;
                  });
        std::vector<size_t> open;
        for (size_t i = 0; i < repeats_.size(); ++i) {
            const Repeat &r = repeats_[i];
            while (!open.empty() && r.begin >= repeats_[open.back()].end)
                open.pop_back();
            if (!open.empty()) {
                const Repeat &outer = repeats_[open.back()];
                if (r.end > outer.end ||
                    (r.begin == outer.begin && r.end == outer.end))
                    continue;
            }
            (open.empty() ? top_ : repeats_[open.back()].inner).push_back(i);
            open.push_back(i);
        }
    }

    std::string Run() {
        out_.clear();
        lines_ = 0;
        Emit(0, text_.size(), top_);
        return out_;
    }

  private:
    bool Full() const { return out_.size() >= cap_; }
    // The text after the last repeat still goes in, up to the limit.
    bool Enough() const { return Full() || lines_ >= kMaxLines; }

    void Append(size_t from, size_t to) {
        const size_t start = out_.size();
        out_.append(text_, from, std::min(to - from, cap_ - out_.size()));
        for (size_t i = start; i < out_.size(); ++i)
            lines_ += out_[i] == '\n' || out_[i] == '\0' ? 1 : 0;
    }

    // text_[begin, end) with each repeat in `inner` (all within it, in
    // order) expanded in place.
    void Emit(size_t begin, size_t end, const std::vector<size_t> &inner) {
        size_t at = begin;
        for (size_t i : inner) {
            const Repeat &r = repeats_[i];
            Append(at, r.begin);
            // Once is what the text holds; more only while there is room.
            for (size_t n = 0; n < r.count && (n == 0 || !Enough()); ++n)
                Emit(r.begin, r.end, r.inner);
            at = r.end;
            if (Full())
                return;
        }
        Append(at, end);
    }

    const std::string &text_;
    std::vector<Repeat> repeats_;
    std::vector<size_t> top_;
    size_t cap_;
    std::string out_;
    size_t lines_ = 0;
};

std::string FromHere(const std::string &s, size_t at) {
    constexpr size_t kContext = 1500;
    const size_t from = at > kContext ? at - kContext : 0;
    return (from > 0 ? "...\n" : "") + s.substr(from, 2 * kContext) +
           (from + 2 * kContext < s.size() ? "\n...\n" : "");
}

// Two descriptions of megabytes each: the part around the first difference.
std::string Difference(const std::string &a, const std::string &b) {
    const auto where = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const size_t at = static_cast<size_t>(where.first - a.begin());
    return "first difference at byte " + std::to_string(at) +
           " of the descriptions\noptimised:\n" + FromHere(a, at) +
           "\nreference:\n" + FromHere(b, at);
}

std::string DescribeStop(int found, const params_stop &s) {
    if (found == 0)
        return "none";
    return "at_nul " + std::to_string(s.at_nul) + " offset " +
           std::to_string(s.offset) + " line " + std::to_string(s.line) +
           " length " + std::to_string(s.length);
}

bool SameStop(const params_stop &a, const params_stop &b) {
    return a.at_nul == b.at_nul && a.offset == b.offset && a.line == b.line &&
           a.length == b.length;
}

// Where a parse stopped, against the file's own bytes.
void CheckStop(const params_stop &s, const std::string &file) {
    bool right = s.length == file.size();
    if (right && s.at_nul != 0)
        right =
            s.offset < file.size() && file[s.offset] == '\0' &&
            s.line ==
                1 + static_cast<size_t>(std::count(
                        file.begin(),
                        file.begin() + static_cast<std::ptrdiff_t>(s.offset),
                        '\n'));
    else if (right)
        right = s.offset == s.length;
    if (!right)
        params_fuzz::Fail("where the parse stopped",
                          DescribeStop(1, s) + " in a file of " +
                              std::to_string(file.size()) + " bytes");
}

// With PARAMS_EXPAND_OUT=DIR, the expanded files go to DIR too, so that a
// finding can be read, or parsed with params-dump.
void WriteOut(const params_test::Files &files) {
    const char *dir = std::getenv("PARAMS_EXPAND_OUT");
    if (dir == nullptr)
        return;
    for (const auto &f : files) {
        const std::string name = f.first.substr(0, f.first.find('\n'));
        const std::string path = std::string(dir) + "/" + name;
        FILE *out = std::fopen(path.c_str(), "wb");
        if (out == nullptr ||
            std::fwrite(f.second.data(), 1, f.second.size(), out) !=
                f.second.size() ||
            std::fclose(out) != 0)
            std::perror(path.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using params_test::Describe;
    using params_test::Outcome;
    using params_test::ParseThrough;
    if (size < 3)
        return 0;
    const int debug_level = params_fuzz::ApplySettings(data[0]);
    const long fail = data[1];
    const size_t records = data[2] & 7;
    size_t at = 3 + records * kRecordSize;
    if (size < at)
        return 0;
    const std::string input(reinterpret_cast<const char *>(data + at),
                            size - at);
    const std::string::size_type cut = input.find("\n~~\n");
    const std::string text = input.substr(0, cut);
    std::vector<Repeat> repeats;
    for (size_t i = 0; i < records && !text.empty(); ++i) {
        const uint8_t *r = data + 3 + i * kRecordSize;
        const size_t begin = size_t{r[0]} | (size_t{r[1]} << 8);
        const size_t from = begin % text.size();
        const size_t end = std::min(text.size(), from + r[2] + 1);
        const size_t count = 1 + (size_t{r[3]} | (size_t{r[4]} << 8));
        repeats.push_back({from, end, count, {}});
    }
    // Smaller limits let the fuzzer try more inputs a second.
    const size_t limit = kMaxBytes >> (2 * ((data[2] >> 3) & 3));
    const size_t cap = global_is_multibyte_codepage
                           ? std::min(limit, kMaxBytesMultibyte)
                           : limit;
    params_test::Files files = {
        {kMainName, Expander(text, repeats, cap).Run()}};
    if (cut != std::string::npos)
        files.emplace_back("inc.conf", input.substr(cut + 4, kMaxIncludeBytes));
    WriteOut(files);

    params_stop fast_stop = {}, plain_stop = {};
    const Outcome fast = ParseThrough(pm_process, files, debug_level, fail);
    const int fast_found = params_last_stop(&fast_stop);
    const Outcome plain =
        ParseThrough(params_reference_process, files, debug_level, fail);
    const int plain_found = params_reference_last_stop(&plain_stop);
    params_set_codepage(0);
    if (fast != plain || plain.live != 0)
        params_fuzz::Fail("the two builds differ",
                          Difference(Describe(fast), Describe(plain)));
    if (fast_found != plain_found ||
        (fast_found != 0 && !SameStop(fast_stop, plain_stop)))
        params_fuzz::Fail(
            "the two builds stopped in different places",
            "optimised: " + DescribeStop(fast_found, fast_stop) +
                "\nreference: " + DescribeStop(plain_found, plain_stop));
    if (fast_found != 0)
        CheckStop(fast_stop, files[0].second);
    return 0;
}
