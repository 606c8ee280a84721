// How much one copy may change of the services file. An edit of the
// plug-in appends one line and comments out at most one; the copy command
// installs a copy that appends at most kCopyMaxLines lines and comments out
// at most as many, so that no copy pads the file with lines that every
// later reader must get through, or disables much of it at once.
#ifndef CAPROIFTCP_COPY_CHANGES_H
#define CAPROIFTCP_COPY_CHANGES_H

#include <cstddef>

// As text, for messages.
#define CAPROIFTCP_COPY_MAX_LINES "8"

namespace caproiftcp {

// Lines appended, and lines commented out, each.
inline constexpr std::size_t kCopyMaxLines = 8;

static_assert(CAPROIFTCP_COPY_MAX_LINES[0] - '0' == kCopyMaxLines && CAPROIFTCP_COPY_MAX_LINES[1] == '\0',
              "the bound in words is the bound");

}  // namespace caproiftcp

#endif
