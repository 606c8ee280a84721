// Descriptors owned for a scope, and removing a file. Whole reads and
// writes are common/descriptor_io.h's.
#ifndef QELCACPY_FILE_IO_H
#define QELCACPY_FILE_IO_H

namespace qelcacpy {

// Owns one descriptor and closes it at the end of its scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    // Closes now and returns 0 or the errno of close.
    int close();

private:
    int fd_ = -1;
};

// Removes path if it is there; returns 0 or the errno of unlink.
int removeIfPresent(const char* path);

}  // namespace qelcacpy

#endif
