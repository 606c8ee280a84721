// Runs of like bytes.
#include "byte_runs.h"

#include <cstring>

namespace qeltcp {
namespace {

constexpr std::size_t kBlock = 4096;

}  // namespace

// Whole equal blocks are skipped first; the byte loop then finds the difference inside the next
// block, or finishes a tail shorter than kBlock.
std::size_t sameForward(const char* a, const char* b, std::size_t n) {
    std::size_t same = 0;
    while (n - same >= kBlock && std::memcmp(a + same, b + same, kBlock) == 0) same += kBlock;
    while (same < n && a[same] == b[same]) ++same;
    return same;
}

std::size_t sameBackward(const char* aEnd, const char* bEnd, std::size_t n) {
    std::size_t same = 0;
    while (n - same >= kBlock &&
           std::memcmp(aEnd - same - kBlock, bEnd - same - kBlock, kBlock) == 0) {
        same += kBlock;
    }
    // The cast keeps the index signed; in size_t arithmetic -1 would become a huge positive
    // number.
    while (same < n && aEnd[-1 - static_cast<std::ptrdiff_t>(same)] ==
                           bEnd[-1 - static_cast<std::ptrdiff_t>(same)]) {
        ++same;
    }
    return same;
}

}  // namespace qeltcp
