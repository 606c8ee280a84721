// Descriptors and whole-file reads and writes.
#include "file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qelcacpy {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() { close(); }

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::close() {
    if (fd_ < 0) return 0;
    // Linux releases the descriptor even when close fails; never retry it.
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

ReadResult readWhole(int fd, std::size_t limit, std::string* out) {
    constexpr std::size_t kChunk = 64 * 1024;
    out->clear();
    for (;;) {
        const std::size_t size = out->size();
        // One byte past the limit is enough to tell that the file is too large.
        if (size > limit) return ReadResult::kTooLarge;
        const std::size_t want = std::min(kChunk, limit + 1 - size);
        out->resize(size + want);
        const ssize_t n = read(fd, &(*out)[size], want);
        if (n < 0 && errno == EINTR) {
            out->resize(size);
            continue;
        }
        out->resize(size + static_cast<std::size_t>(n < 0 ? 0 : n));
        if (n < 0) return ReadResult::kFailed;
        if (n == 0) return ReadResult::kOk;
    }
}

int writeWhole(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int removeIfPresent(const char* path) {
    if (unlink(path) == 0 || errno == ENOENT) return 0;
    return errno;
}

}  // namespace qelcacpy
