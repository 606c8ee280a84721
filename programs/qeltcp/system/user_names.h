// Users and groups by name, as messages show them: the name, or "user N"
// ("group N") for an id the system has no name for.
#ifndef QELTCP_USER_NAMES_H
#define QELTCP_USER_NAMES_H

#include <sys/types.h>

#include <string>

namespace qeltcp {

std::string userName(uid_t uid);
std::string groupName(gid_t gid);

}  // namespace qeltcp

#endif
