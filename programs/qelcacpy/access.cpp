// Who may install: root and the members of the token file's group, with
// the token.
//
// The accepted token is the first line of the token file, which must be a
// regular file owned by root, writable by nobody else (whoever can write it
// can install a services file) and readable by no one outside its group. It
// is read here only, never taken from the environment or the command line.
//
// The plug-in hands the token to the command on its command line, where
// every user can read it in the process list while the command runs; so
// the token alone is not enough. A caller must also be root or a member of
// the token file's group, the group of those who may read the token anyway:
// in its process's groups and in the group database, which is where a
// member is removed.
#include "access.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/descriptor_io.h"
#include "common/group_membership.h"
#include "common/token_form.h"
#include "file_io.h"
#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyAccessDenied;
using caproiftcp::kTokenLength;
using caproiftcp::readWhole;
using caproiftcp::WholeRead;

// The token and the end of its line: 16 characters and a newline.
constexpr std::size_t kTokenLineMax = kTokenLength + 1;

// Whether the caller may install: root, or a member of the group now
// (caproiftcp::callerAccess): a session started before the user was
// removed from the group keeps the group for as long as it runs, and one
// started before the user was added lacks it.
Step checkCaller(gid_t group) {
    const auto user = static_cast<unsigned>(getuid());
    const auto number = static_cast<unsigned>(group);
    switch (caproiftcp::callerAccess(group)) {
        case caproiftcp::CallerAccess::kRoot:
        case caproiftcp::CallerAccess::kMember: return Step::done();
        case caproiftcp::CallerAccess::kNotInGroup:
            return fail(kCopyAccessDenied,
                        "access denied: user %u is neither root nor a member of group %u of the access token file %s",
                        user, number, kTokenPath);
        case caproiftcp::CallerAccess::kNotInSession:
            return fail(kCopyAccessDenied,
                        "access denied: user %u is a member of group %u of the access token file %s in the group "
                        "database, but this process does not have the group (its session started before the user "
                        "was added to it, say); log in again, or start a shell with the group (newgrp)",
                        user, number, kTokenPath);
        case caproiftcp::CallerAccess::kRemovedFromGroup:
            return fail(kCopyAccessDenied,
                        "access denied: user %u is not a member of group %u of the access token file %s in the group "
                        "database, though this process has the group (from a session started before the user was "
                        "removed from it, say); add the user to the group and log in again",
                        user, number, kTokenPath);
        case caproiftcp::CallerAccess::kNoSuchUser:
            return fail(kCopyAccessDenied,
                        "access denied: user %u has no entry in the user database, so is no member of group %u of "
                        "the access token file %s",
                        user, number, kTokenPath);
        case caproiftcp::CallerAccess::kCannotListGroups:
            return fail(kCopyAccessDenied, "cannot list the caller's groups: %s", std::strerror(errno));
        case caproiftcp::CallerAccess::kCannotLookUp: break;
    }
    return fail(kCopyAccessDenied, "cannot look up the groups of user %u in the group database: %s", user,
                std::strerror(errno));
}

Step checkTokenFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return fail(kCopyAccessDenied, "cannot examine the access token file %s: %s", kTokenPath, std::strerror(errno));
    }
    switch (caproiftcp::tokenFileFault(st.st_mode, st.st_uid)) {
        case caproiftcp::TokenFileFault::kNotRegular:
            return fail(kCopyAccessDenied, "the access token file %s is not a regular file", kTokenPath);
        case caproiftcp::TokenFileFault::kNotRoots:
            return fail(kCopyAccessDenied, "the access token file %s is not owned by root", kTokenPath);
        case caproiftcp::TokenFileFault::kWritable:
            return fail(kCopyAccessDenied, "the access token file %s is writable by group or others", kTokenPath);
        case caproiftcp::TokenFileFault::kReadableByOthers:
            return fail(kCopyAccessDenied,
                        "the access token file %s is readable by others; give it to root and the group that "
                        "may install (mode 0640)",
                        kTokenPath);
        case caproiftcp::TokenFileFault::kNone: break;
    }
    // Before the token is even read: the answer to a caller outside the
    // group tells nothing about the token it gave.
    return checkCaller(st.st_gid);
}

// Reads the first 17 bytes at most: a token line, or enough to see that the
// first line is not one.
Step readAcceptedToken(char (&token)[kTokenLineMax + 1]) {
    UniqueFd fd(open(kTokenPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return fail(kCopyAccessDenied, "cannot open the access token file %s: %s", kTokenPath, std::strerror(errno));
    }
    const Step checked = checkTokenFile(fd.get());
    if (!checked.isDone()) return checked;
    std::string text;
    const WholeRead read = readWhole(fd.get(), kTokenLineMax, &text);
    if (read == WholeRead::kFailed) {
        return fail(kCopyAccessDenied, "cannot read the access token file %s: %s", kTokenPath, std::strerror(errno));
    }
    const std::size_t size = std::min(text.size(), kTokenLineMax);
    const bool wellFormed = caproiftcp::isTokenLine(text.data(), size);
    std::memcpy(token, text.data(), size);
    token[size] = '\0';
    explicit_bzero(&text[0], text.size());
    if (!wellFormed) {
        return fail(kCopyAccessDenied, "the access token file %s does not begin with a token of 16 letters or digits",
                    kTokenPath);
    }
    return Step::done();
}

// Every byte is looked at whatever the others hold, so the time taken
// tells nothing about how much of a guess was right.
bool tokensMatch(const char* given, const char* accepted) {
    if (strnlen(given, kTokenLength + 1) != kTokenLength) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < kTokenLength; ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ accepted[i]);
    }
    return difference == 0;
}

}  // namespace

Step checkAccessToken(const char* given) {
    char accepted[kTokenLineMax + 1] = {};
    Step checked = readAcceptedToken(accepted);
    if (checked.isDone() && !tokensMatch(given, accepted)) {
        checked = fail(kCopyAccessDenied, "access denied: the access token is not the accepted one");
    }
    explicit_bzero(accepted, sizeof accepted);
    return checked;
}

}  // namespace qelcacpy
