// The installers' lock: an exclusive flock on a file of its own.
//
// Not on the services file: each install renames a new inode over it, so
// an installer still waiting on the old inode and one that arrives after
// the rename and locks the new inode would both get "the" lock, and run
// their checks and installs side by side. Not on /etc either: anyone may
// open a directory and hold a lock on it for ever. The lock file is root's, mode 0600, and stays in place;
// removing it would let two installers lock two different files.
#include "lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"

namespace qelcacpy {

using caproiftcp::kCopyIoFailure;

Step lockServices(UniqueFd* lock) {
    *lock = UniqueFd(open(kServicesLockPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          S_IRUSR | S_IWUSR));
    if (!lock->valid()) {
        return fail(kCopyIoFailure, "cannot open the lock file %s: %s", kServicesLockPath, std::strerror(errno));
    }
    struct stat st;
    if (fstat(lock->get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail(kCopyIoFailure, "the lock file %s is not a regular file", kServicesLockPath);
    }
    while (flock(lock->get(), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        return fail(kCopyIoFailure, "cannot lock %s: %s", kServicesLockPath, std::strerror(errno));
    }
    return kStepDone;
}

}  // namespace qelcacpy
