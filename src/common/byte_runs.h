// How far two texts run alike, from their starts or back from their ends:
// compared a block at a time with memcmp, since an edit of a services file
// leaves all but a line or two of it as it was. The copy command's
// lost-update check and qeltcp's diff and predictions both ask this.
#ifndef CAPROIFTCP_BYTE_RUNS_H
#define CAPROIFTCP_BYTE_RUNS_H

#include <cstddef>
#include <cstring>

namespace caproiftcp {

inline constexpr std::size_t kByteRunBlock = 4096;

// How many bytes a and b share from their starts, up to n.
inline std::size_t sameForward(const char* a, const char* b, std::size_t n) {
    std::size_t same = 0;
    while (n - same >= kByteRunBlock && std::memcmp(a + same, b + same, kByteRunBlock) == 0) {
        same += kByteRunBlock;
    }
    while (same < n && a[same] == b[same]) ++same;
    return same;
}

// How many bytes before aEnd and bEnd are the same, up to n.
inline std::size_t sameBackward(const char* aEnd, const char* bEnd, std::size_t n) {
    std::size_t same = 0;
    while (n - same >= kByteRunBlock &&
           std::memcmp(aEnd - same - kByteRunBlock, bEnd - same - kByteRunBlock, kByteRunBlock) == 0) {
        same += kByteRunBlock;
    }
    while (same < n && aEnd[-1 - static_cast<std::ptrdiff_t>(same)] == bEnd[-1 - static_cast<std::ptrdiff_t>(same)]) {
        ++same;
    }
    return same;
}

}  // namespace caproiftcp

#endif
