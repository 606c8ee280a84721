// Users and groups by name, as messages show them: the name, or "user N"
// ("group N") for an id the system has no name for.
#ifndef QELTCP_USER_NAMES_H
#define QELTCP_USER_NAMES_H

#include <sys/types.h>

#include <string>

namespace qeltcp {

std::string userName(uid_t uid);
std::string groupName(gid_t gid);

// Whether the id is one that this process's user namespace maps
// (/proc/self/uid_map, gid_map). A file of an unmapped owner or group shows
// the overflow ids ("nobody", "nogroup") in here, and which group of the
// machine it is cannot be seen; the set-uid bit of a file whose owner is
// unmapped does nothing. Every id is mapped outside user namespaces.
bool userMapped(uid_t uid);
bool groupMapped(gid_t gid);

// How this user comes to have the group `gid`, as the copy command judges
// membership (caproiftcp::callerAccess): joining it, or, for a member whose
// session started before they were added, a session that has it.
std::string groupFix(gid_t gid);
// For such a member: ", though ... this session started before USER was
// added", to follow what the user may not do; else empty.
std::string sessionNote(gid_t gid);

}  // namespace qeltcp

#endif
