// The comment that the plug-in writes behind an instance's line in the
// services file, between "/tcp" and the instance's name.
#ifndef CAPROIFTCP_INSTANCE_COMMENT_H
#define CAPROIFTCP_INSTANCE_COMMENT_H

namespace caproiftcp {

inline constexpr const char* kInstanceComment = "   # Connection port for QEL instance ";

}  // namespace caproiftcp

#endif
