#include "common/descriptor_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace caproiftcp {
namespace {

constexpr std::size_t kChunk = std::size_t{64} * 1024;

// Room for the next piece once `done` bytes are in: a chunk, but never
// more than one byte past the limit. Written so that a limit of SIZE_MAX
// does not wrap.
std::size_t nextRoom(std::size_t done, std::size_t limit) {
    const std::size_t left = limit - done;
    return left < kChunk ? left + 1 : kChunk;
}

}  // namespace

WholeRead readWhole(int fd, std::size_t limit, std::string* out, std::size_t expected) {
    out->clear();
    // One byte more than the expected size, to see the end by the next read.
    out->resize(expected > 0 ? std::min(expected, limit) + 1 : nextRoom(0, limit));
    std::size_t done = 0;
    for (;;) {
        if (done == out->size()) {
            if (done > limit) return WholeRead::kTooLarge;
            out->resize(done + nextRoom(done, limit));
        }
        const ssize_t n = read(fd, &(*out)[done], out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Shrinking never allocates, so errno stays the read's.
            out->resize(done);
            return n == 0 ? WholeRead::kOk : WholeRead::kFailed;
        }
        done += static_cast<std::size_t>(n);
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

}  // namespace caproiftcp
