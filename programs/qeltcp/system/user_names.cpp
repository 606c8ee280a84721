// Users and groups by name.
#include "user_names.h"

#include <grp.h>
#include <pwd.h>

namespace qeltcp {

std::string userName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user != nullptr ? user->pw_name : "user " + std::to_string(uid);
}

std::string groupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : "group " + std::to_string(gid);
}

}  // namespace qeltcp
