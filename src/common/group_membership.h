// Whether a user is a member of a group as the user and group databases
// have it now: its primary group, or a group that lists it, as a session
// started now would get it. A process keeps the groups it was given
// at login for as long as it runs, so these can differ: a user removed from
// a group keeps it in every session started before, and a user added to one
// lacks it in those. The copy command asks both (callerAccess), and qeltcp's
// doctor judges its user by that rule.
#ifndef CAPROIFTCP_GROUP_MEMBERSHIP_H
#define CAPROIFTCP_GROUP_MEMBERSHIP_H

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace caproiftcp {

enum class Membership {
    kMember,
    kNotMember,
    kNoSuchUser,  // the user database has no entry for the user id
    kFailed,      // the databases could not be read; errno says why
};

// The group's entry is read into a buffer that grows to kMaxGroupEntry at
// most: a group of thousands of members is long.
inline constexpr std::size_t kMaxGroupEntry = 4u << 20;

inline Membership databaseMembership(uid_t uid, gid_t group) {
    struct passwd user;
    struct passwd* foundUser = nullptr;
    char userBuffer[16384];
    int error = getpwuid_r(uid, &user, userBuffer, sizeof userBuffer, &foundUser);
    if (error != 0) {
        errno = error;
        return Membership::kFailed;
    }
    if (foundUser == nullptr) return Membership::kNoSuchUser;
    if (user.pw_gid == group) return Membership::kMember;
    struct group entry;
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    while ((error = getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < kMaxGroupEntry) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0) {
        errno = error;
        return Membership::kFailed;
    }
    if (found == nullptr) return Membership::kNotMember;
    for (char** member = entry.gr_mem; *member != nullptr; ++member) {
        if (std::strcmp(*member, user.pw_name) == 0) return Membership::kMember;
    }
    return Membership::kNotMember;
}

// Who may install a services file: root, or a member of the token file's
// group, both as this process's real group or one of its further groups
// and in the databases now. By the real ids, which a set-uid command keeps
// for its caller.
enum class CallerAccess {
    kRoot,
    kMember,
    kNotInGroup,        // neither the real group nor a further group of the process, nor listed as a member
    kNotInSession,      // listed as a member in the databases, but the process lacks the group (its
                        // session started before the user was added)
    kRemovedFromGroup,  // the process has the group, but the group database no longer lists the user
    kNoSuchUser,        // the user database has no entry for the real user id
    kCannotListGroups,  // getgroups failed; errno says why
    kCannotLookUp,      // the databases could not be read; errno says why
};

inline CallerAccess callerAccess(gid_t group) {
    if (getuid() == 0) return CallerAccess::kRoot;
    if (getgid() != group) {
        const int count = getgroups(0, nullptr);
        std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
        if (count < 0 || getgroups(count, groups.data()) != count) return CallerAccess::kCannotListGroups;
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
            // Refused either way; the databases tell which fix applies.
            const bool listed = databaseMembership(getuid(), group) == Membership::kMember;
            return listed ? CallerAccess::kNotInSession : CallerAccess::kNotInGroup;
        }
    }
    switch (databaseMembership(getuid(), group)) {
        case Membership::kMember: return CallerAccess::kMember;
        case Membership::kNotMember: return CallerAccess::kRemovedFromGroup;
        case Membership::kNoSuchUser: return CallerAccess::kNoSuchUser;
        case Membership::kFailed: break;
    }
    return CallerAccess::kCannotLookUp;
}

}  // namespace caproiftcp

#endif
