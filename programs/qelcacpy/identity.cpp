// Acting as the calling user, and then as root alone. While the copy is
// opened as the caller only the effective ids change: the saved ids keep
// the command's own, so that it can take them back after the open.
#include "identity.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "interface/result_codes.h"
#include "report.h"

namespace qelcacpy {
namespace {

struct Identity {
    uid_t uid;
    gid_t gid;
};

// The group goes first on the way down and last on the way back: changing
// the group needs the privilege that the user id carries.
int become(const Identity& who) {
    if (getegid() != who.gid && setegid(who.gid) != 0) return errno;
    if (geteuid() != who.uid && seteuid(who.uid) != 0) return errno;
    return 0;
}

int restore(const Identity& own) {
    if (geteuid() != own.uid && seteuid(own.uid) != 0) return errno;
    if (getegid() != own.gid && setegid(own.gid) != 0) return errno;
    return 0;
}

}  // namespace

int openAsCaller(const char* path, int flags, UniqueFd* fd, bool* identityLost) {
    const Identity own{geteuid(), getegid()};
    const Identity caller{getuid(), getgid()};
    *identityLost = false;
    int error = become(caller);
    if (error == 0) {
        *fd = UniqueFd(open(path, flags));
        if (!fd->valid()) error = errno;
    }
    const int restoreError = restore(own);
    if (restoreError != 0) {
        *identityLost = true;
        fd->close();
        return restoreError;
    }
    return error;
}

Step takeRootsIds() {
    if (geteuid() != 0 || getuid() == 0) return Step::done();
    // Groups first: dropping them, and the group ids, needs the privilege
    // that root's user id carries.
    if (setgroups(0, nullptr) != 0 || setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0) {
        return fail(caproiftcp::kCopyIoFailure, "cannot take root's ids for the install: %s", std::strerror(errno));
    }
    // A change of ids may make the process dumpable again (fs.suid_dumpable).
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        return fail(caproiftcp::kCopyIoFailure, "cannot make the process undumpable: %s", std::strerror(errno));
    }
    return Step::done();
}

}  // namespace qelcacpy
