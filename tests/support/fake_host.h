// Test support: an allocator that counts every call and can make the k-th
// one fail, and a loader that serves files from memory. Both install
// themselves for their lifetime through the host layer's seams.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace params_test {

class CountingAllocator {
  public:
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

  private:
    static void *Malloc(void *user, size_t size);
    static void *Realloc(void *user, void *block, size_t size);
    static void Free(void *user, void *block);
    bool ShouldFail();

    long calls_ = 0, mallocs_ = 0, reallocs_ = 0, failures_ = 0;
    long fail_at_ = 0;
    bool fail_reallocs_ = false;
    std::map<void *, size_t> blocks_;
    std::vector<size_t> realloc_sizes_, malloc_sizes_;
};

// Serves named in-memory files to pm_process; any other name falls through
// to the disk. Each file is handed over in a block of exactly its size, so
// that the sanitizers see any read past its end.
class MemoryFiles {
  public:
    MemoryFiles();
    ~MemoryFiles();
    MemoryFiles(const MemoryFiles &) = delete;
    MemoryFiles &operator=(const MemoryFiles &) = delete;

    void Add(const std::string &name, const std::string &bytes) {
        files_[name] = bytes;
    }

  private:
    static char *Load(void *user, const char *fname, size_t *size);
    std::map<std::string, std::string> files_;
};

} // namespace params_test
