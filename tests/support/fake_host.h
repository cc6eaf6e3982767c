// SPDX-License-Identifier: MIT
//
// Test support: an allocator that counts every call and can make the k-th
// one fail, and a loader that serves files from memory. Both install
// themselves for their lifetime through the host layer's seams. No test
// framework: the unit tests and the fuzz targets share them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace params_test {

class CountingAllocator {
  public:
    // One allocating call, as asked for.
    struct Call {
        bool realloc;
        size_t size;
        bool failed;
        bool operator==(const Call &o) const {
            return realloc == o.realloc && size == o.size && failed == o.failed;
        }
        bool operator!=(const Call &o) const { return !(*this == o); }
    };

    CountingAllocator();
    ~CountingAllocator();
    CountingAllocator(const CountingAllocator &) = delete;
    CountingAllocator &operator=(const CountingAllocator &) = delete;

    // Makes the n-th allocating call from now (malloc or realloc, counted
    // from 1) return null; 0 fails none.
    void FailCall(long n) { fail_at_ = n == 0 ? 0 : calls_ + n; }
    // Makes every realloc fail from now on.
    void FailReallocs(bool on) { fail_reallocs_ = on; }

    long calls() const { return calls_; } // mallocs + reallocs
    long mallocs() const { return mallocs_; }
    long reallocs() const { return reallocs_; } // growth steps asked for
    long failures() const { return failures_; }
    long live() const { return static_cast<long>(blocks_.size()); }
    // The sizes that each realloc asked for, in order.
    const std::vector<size_t> &realloc_sizes() const { return realloc_sizes_; }
    // The sizes that each malloc asked for, in order.
    const std::vector<size_t> &malloc_sizes() const { return malloc_sizes_; }
    // Every allocating call in the order made, failed ones included.
    const std::vector<Call> &log() const { return log_; }
    // The call that failed last (meaningful once failures() > 0).
    const Call &last_failure() const { return last_failure_; }

  private:
    static void *Malloc(void *user, size_t size);
    static void *Realloc(void *user, void *block, size_t size);
    static void Free(void *user, void *block);
    bool ShouldFail(bool realloc, size_t size);

    long calls_ = 0, mallocs_ = 0, reallocs_ = 0, failures_ = 0;
    long fail_at_ = 0;
    bool fail_reallocs_ = false;
    std::map<void *, size_t> blocks_;
    std::vector<size_t> realloc_sizes_, malloc_sizes_;
    std::vector<Call> log_;
    Call last_failure_ = {false, 0, false};
};

// Serves named in-memory files to pm_process. Each file is handed over in
// a block of exactly its size, so that the sanitizers see any read past its
// end. Any other name falls through to the disk, or with kMemoryOnly fails
// to open with ENOENT (a fuzz target never touches the disk).
class MemoryFiles {
  public:
    enum Others { kFromDisk, kMemoryOnly };
    explicit MemoryFiles(Others others = kFromDisk);
    ~MemoryFiles();
    MemoryFiles(const MemoryFiles &) = delete;
    MemoryFiles &operator=(const MemoryFiles &) = delete;

    void Add(const std::string &name, const std::string &bytes) {
        files_[name] = bytes;
    }

    // In-memory files served so far.
    long loads() const { return loads_; }
    // The in-memory files whose block could not be allocated, in order.
    const std::vector<std::string> &out_of_memory() const {
        return out_of_memory_;
    }
    // Called after each in-memory file is served, with its name.
    std::function<void(const std::string &name)> on_load;

  private:
    static char *Load(void *user, const char *fname, size_t *size);
    std::map<std::string, std::string> files_;
    Others others_;
    long loads_ = 0;
    std::vector<std::string> out_of_memory_;
};

} // namespace params_test
