// Users and groups by name.
#include "user_names.h"

#include <grp.h>
#include <pwd.h>

#include <unistd.h>

#include <fstream>

#include "common/group_membership.h"

namespace qeltcp {
namespace {

// Lines of "INSIDE OUTSIDE COUNT": ids INSIDE to INSIDE + COUNT - 1 are mapped.
bool mapHolds(const char* mapFile, unsigned long long id) {
    std::ifstream map(mapFile);
    unsigned long long inside = 0;
    unsigned long long outside = 0;
    unsigned long long count = 0;
    // A map that cannot be read is the machine's own, where all are mapped.
    if (!map) return true;
    while (map >> inside >> outside >> count) {
        if (id >= inside && id - inside < count) return true;
    }
    return false;
}

}  // namespace

std::string userName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user != nullptr ? user->pw_name : "user " + std::to_string(uid);
}

std::string groupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : "group " + std::to_string(gid);
}

bool userMapped(uid_t uid) { return mapHolds("/proc/self/uid_map", uid); }

bool groupMapped(gid_t gid) { return mapHolds("/proc/self/gid_map", gid); }

std::string groupFix(gid_t gid) {
    const std::string group = groupName(gid);
    if (caproiftcp::callerAccess(gid) == caproiftcp::CallerAccess::kNotInSession) {
        return "log in again, or run newgrp " + group + " for a shell that has the group";
    }
    return "as root: usermod -a -G " + group + " " + userName(getuid()) + " (then log in again)";
}

std::string sessionNote(gid_t gid) {
    if (caproiftcp::callerAccess(gid) != caproiftcp::CallerAccess::kNotInSession) return "";
    const std::string user = userName(getuid());
    return ", though the group database lists " + user + " in its group " + groupName(gid) +
           ": this session started before " + user + " was added";
}

}  // namespace qeltcp
