// Memory that ends at an inaccessible page, for records placed so that a
// read or write past a given byte of them faults at once.
#ifndef QELTEST_GUARDED_MEMORY_H
#define QELTEST_GUARDED_MEMORY_H

#include <cstddef>
#include <vector>

namespace qeltest {

class GuardedMemory {
public:
    // `size` bytes, each set to the host's pattern, followed by a page that
    // can be neither read nor written.
    explicit GuardedMemory(std::size_t size);
    ~GuardedMemory();
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::vector<unsigned char> bytes() const { return {data_, data_ + size_}; }

    template <typename T>
    T* as() const {
        return reinterpret_cast<T*>(data_);
    }

private:
    unsigned char* base_ = nullptr;
    std::size_t mapped_ = 0;
    unsigned char* data_ = nullptr;
    std::size_t size_;
};

}  // namespace qeltest

#endif
