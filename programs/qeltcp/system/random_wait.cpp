// Random waits from the kernel's random bytes, so that processes started
// at the same moment do not draw the same times.
#include "random_wait.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdint>

namespace qeltcp {

std::chrono::milliseconds randomWait(std::chrono::milliseconds low, std::chrono::milliseconds high) {
    uint32_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No random bytes yet: the process id still tells runs apart.
        bits = static_cast<uint32_t>(getpid()) * 2654435761u;
    }
    const auto span = static_cast<uint32_t>((high - low).count()) + 1;
    return low + std::chrono::milliseconds(bits % span);
}

}  // namespace qeltcp
