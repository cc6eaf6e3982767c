#include "support/fake_host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/alloc.h"
#include "host/loadfile.h"

namespace params_test {

CountingAllocator::CountingAllocator() {
    const params_allocator a = {&CountingAllocator::Malloc,
                                &CountingAllocator::Realloc,
                                &CountingAllocator::Free, this};
    params_set_allocator(&a);
}

CountingAllocator::~CountingAllocator() { params_set_allocator(nullptr); }

bool CountingAllocator::ShouldFail() {
    ++calls_;
    if (fail_at_ != 0 && calls_ == fail_at_) {
        ++failures_;
        return true;
    }
    return false;
}

void *CountingAllocator::Malloc(void *user, size_t size) {
    auto *self = static_cast<CountingAllocator *>(user);
    self->mallocs_++;
    self->malloc_sizes_.push_back(size);
    if (self->ShouldFail())
        return nullptr;
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr)
        self->blocks_[p] = size;
    return p;
}

void *CountingAllocator::Realloc(void *user, void *block, size_t size) {
    auto *self = static_cast<CountingAllocator *>(user);
    self->reallocs_++;
    self->realloc_sizes_.push_back(size);
    bool fail = self->ShouldFail();
    if (!fail && self->fail_reallocs_) {
        self->failures_++;
        fail = true;
    }
    if (fail)
        return nullptr;
    void *p = std::realloc(block, size == 0 ? 1 : size);
    if (p != nullptr) {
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

MemoryFiles::MemoryFiles() { params_set_file_loader(&MemoryFiles::Load, this); }

MemoryFiles::~MemoryFiles() { params_set_file_loader(nullptr, nullptr); }

char *MemoryFiles::Load(void *user, const char *fname, size_t *size) {
    auto *self = static_cast<MemoryFiles *>(user);
    auto it = self->files_.find(fname);
    if (it == self->files_.end())
        return params_load_file_from_disk(fname, size);
    const std::string &bytes = it->second;
    char *block =
        static_cast<char *>(params_malloc(bytes.empty() ? 1 : bytes.size()));
    if (block == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    *size = bytes.size();
    return block;
}

} // namespace params_test
