// The longest line the plug-in composes for an instance: the name column,
// the widest number "%u" gives, "/tcp", the instance comment and the
// longest instance name the record's field holds. The copy command adds no
// longer line to the services file.
#ifndef CAPROIFTCP_COMPOSED_LINE_H
#define CAPROIFTCP_COMPOSED_LINE_H

#include <cstddef>
#include <string>

#include "caproiftcp.h"
#include "common/instance_comment.h"

namespace caproiftcp {

// The service name's column, blanks included: the name is at most 14
// characters, or 15 in a field without a terminator.
inline constexpr std::size_t kNameColumn = 16;
inline constexpr std::size_t kWidestPort = 10;  // 4294967295
inline constexpr std::size_t kComposedLineMax = kNameColumn + kWidestPort + std::char_traits<char>::length("/tcp") +
                                                std::char_traits<char>::length(kInstanceComment) +
                                                CAPROIFTCP_INSTANCE_NAME_FIELD;

}  // namespace caproiftcp

#endif
