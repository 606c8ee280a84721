// The names of the plug-in's temporary copies: "/tmp/services.N", N from 0
// to 999 in decimal without leading zeros. The plug-in writes its copies
// under these names only, and the copy command installs from no others.
#ifndef CAPROIFTCP_COPY_NAMES_H
#define CAPROIFTCP_COPY_NAMES_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/decimal_text.h"

// As text, for messages that name the copies.
#define CAPROIFTCP_COPY_PREFIX "/tmp/services."
#define CAPROIFTCP_COPY_LAST "999"
#define CAPROIFTCP_COPY_RANGE CAPROIFTCP_COPY_PREFIX "0 to " CAPROIFTCP_COPY_PREFIX CAPROIFTCP_COPY_LAST

namespace caproiftcp {

inline constexpr const char kCopyPrefix[] = CAPROIFTCP_COPY_PREFIX;
inline constexpr int kCopyNameCount = 1000;

static_assert(decimalValue(CAPROIFTCP_COPY_LAST) == kCopyNameCount - 1,
              "the last copy name in words is the last one there is");

// Writes the copy name of number `n` (0 to kCopyNameCount - 1) into the
// `size` bytes at `path`.
inline void formatCopyPath(char* path, std::size_t size, int n) {
    (void)std::snprintf(path, size, "%s%d", kCopyPrefix, n);
}

// Whether `path` is one of the copy names.
inline bool isCopyPath(const char* path) {
    constexpr std::size_t kPrefixLength = sizeof kCopyPrefix - 1;
    if (std::strncmp(path, kCopyPrefix, kPrefixLength) != 0) return false;
    const char* const number = path + kPrefixLength;
    if (number[0] == '0') return number[1] == '\0';
    int value = 0;
    const char* digit = number;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        value = value * 10 + (*digit - '0');
        if (value >= kCopyNameCount) return false;
    }
    return digit != number && *digit == '\0';
}

}  // namespace caproiftcp

#endif
