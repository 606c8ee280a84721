// Descriptors, and removing a file.
#include "file_io.h"

#include <unistd.h>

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

int removeIfPresent(const char* path) {
    if (unlink(path) == 0 || errno == ENOENT) return 0;
    return errno;
}

}  // namespace qelcacpy
