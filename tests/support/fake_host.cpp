// SPDX-License-Identifier: MIT
#include "support/fake_host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/alloc.h"
#include "host/loadfile.h"

namespace params_test {

// Puts test doubles behind the host layer's allocator and file loader. Each constructor installs
// static functions with the object itself as their user pointer, and each destructor clears the
// hook again, so the object must outlive every call made through it. The static functions cast
// that pointer back and record the call in the object. MemoryFiles::Load takes its blocks from
// params_malloc, so a CountingAllocator in place at that time also counts the files' blocks and
// can make them fail.
CountingAllocator::CountingAllocator() {
    const params_allocator a = {&CountingAllocator::Malloc,
                                &CountingAllocator::Realloc,
                                &CountingAllocator::Free, this};
    params_set_allocator(&a);
}

CountingAllocator::~CountingAllocator() { params_set_allocator(nullptr); }

bool CountingAllocator::ShouldFail(bool realloc, size_t size) {
    ++calls_;
    // calls_ is raised before the comparison, so FailCall(2) after 3 calls sets fail_at_ to 5:
    // call 4 passes and call 5 fails. That failure happens once, while fail_reallocs_ lasts until
    // it is switched off.
    const bool fail =
        (fail_at_ != 0 && calls_ == fail_at_) || (realloc && fail_reallocs_);
    log_.push_back({realloc, size, fail});
    if (fail) {
        ++failures_;
        last_failure_ = log_.back();
    }
    return fail;
}

void *CountingAllocator::Malloc(void *user, size_t size) {
    auto *self = static_cast<CountingAllocator *>(user);
    self->mallocs_++;
    self->malloc_sizes_.push_back(size);
    if (self->ShouldFail(false, size))
        return nullptr;
    // Asking for at least one byte makes null mean failure alone; the map still keeps the size
    // asked for.
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr)
        self->blocks_[p] = size;
    return p;
}

void *CountingAllocator::Realloc(void *user, void *block, size_t size) {
    auto *self = static_cast<CountingAllocator *>(user);
    self->reallocs_++;
    self->realloc_sizes_.push_back(size);
    if (self->ShouldFail(true, size))
        return nullptr;
    void *p = std::realloc(block, size == 0 ? 1 : size);
    if (p != nullptr) {
        // The old key goes first because realloc may return the same address, and erasing
        // afterwards would drop the new entry. When realloc fails the old block is still live, so
        // its entry stays.
        self->blocks_.erase(block);
        self->blocks_[p] = size;
    }
    return p;
}

void CountingAllocator::Free(void *user, void *block) {
    auto *self = static_cast<CountingAllocator *>(user);
    self->blocks_.erase(block);
    std::free(block);
}

MemoryFiles::MemoryFiles(Others others) : others_(others) {
    params_set_file_loader(&MemoryFiles::Load, this);
}

MemoryFiles::~MemoryFiles() { params_set_file_loader(nullptr, nullptr); }

char *MemoryFiles::Load(void *user, const char *fname, size_t *size) {
    auto *self = static_cast<MemoryFiles *>(user);
    auto it = self->files_.find(fname);
    if (it == self->files_.end()) {
        if (self->others_ == kFromDisk)
            return params_load_file_from_disk(fname, size);
        errno = ENOENT;
        return nullptr;
    }
    const std::string &bytes = it->second;
    char *block = static_cast<char *>(params_malloc(bytes.size()));
    if (block == nullptr) {
        // Kept by name so that a test can tell a file that ran out of memory from one that does
        // not exist. Both paths return null and leave *size untouched.
        self->out_of_memory_.push_back(it->first);
        errno = ENOMEM;
        return nullptr;
    }
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    *size = bytes.size();
    self->loads_++;
    if (self->on_load)
        self->on_load(it->first);
    return block;
}

} // namespace params_test
