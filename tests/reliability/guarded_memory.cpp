// GuardedMemory: mmap, the last page made inaccessible, the data placed
// right in front of it.
#include "guarded_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "records.h"

namespace qeltest {

// Rounds the size up to whole pages and adds one for the guard, then puts the data's end exactly
// at the guard's start, so the data starts only as aligned as its size allows.
GuardedMemory::GuardedMemory(std::size_t size) : size_(size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = (size + page - 1) / page * page + page;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("cannot map guarded memory");
    base_ = static_cast<unsigned char*>(base);
    if (mprotect(base_ + mapped_ - page, page, PROT_NONE) != 0) throw std::runtime_error("cannot place the guard");
    // With 4096-byte pages, 5000 bytes map 12288 and start at offset 3192.
    data_ = base_ + mapped_ - page - size;
    for (std::size_t i = 0; i < size; ++i) data_[i] = patternByte(i);
}

GuardedMemory::~GuardedMemory() {
    if (base_ != nullptr) munmap(base_, mapped_);
}

}  // namespace qeltest
