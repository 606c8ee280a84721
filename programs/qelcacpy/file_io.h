// Descriptors and whole-file reads and writes, bounded and retried on EINTR.
#ifndef QELCACPY_FILE_IO_H
#define QELCACPY_FILE_IO_H

#include <cstddef>
#include <string>
#include <string_view>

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

enum class ReadResult { kOk, kTooLarge, kFailed };

// Reads from fd to its end into *out; more than limit bytes is kTooLarge.
// On kFailed errno says why.
ReadResult readWhole(int fd, std::size_t limit, std::string* out);

// Writes all of data; returns 0 or the errno of the failing write.
int writeWhole(int fd, std::string_view data);

// Removes path if it is there; returns 0 or the errno of unlink.
int removeIfPresent(const char* path);

}  // namespace qelcacpy

#endif
