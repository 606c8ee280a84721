// How far two texts run alike, from their starts or back from their ends:
// compared a block at a time with memcmp, since an edit of a services file
// leaves all but a line or two of it as it was.
#ifndef QELTCP_BYTE_RUNS_H
#define QELTCP_BYTE_RUNS_H

#include <cstddef>

namespace qeltcp {

// How many bytes a and b share from their starts, up to n.
std::size_t sameForward(const char* a, const char* b, std::size_t n);

// How many bytes before aEnd and bEnd are the same, up to n.
std::size_t sameBackward(const char* aEnd, const char* bEnd, std::size_t n);

}  // namespace qeltcp

#endif
