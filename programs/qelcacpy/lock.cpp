// The installers' lock: an exclusive flock on a file of its own.
//
// Not on the services file: each install renames a new inode over it, so
// an installer still waiting on the old inode and one that arrives after
// the rename and locks the new inode would both get "the" lock, and run
// their checks and installs side by side. Not on /etc either: anyone may
// open a directory and hold a lock on it for ever. The lock file is root's,
// mode 0600, and stays in place; removing it would let two installers lock
// two different files.
//
// The wait has a deadline: an installer that is stopped, or stuck on a
// disk, must not hold every other one up for ever. flock itself has none,
// so the lock is tried without blocking, against the monotonic clock, until
// the deadline. (A timer's signal interrupting a blocking flock would need
// that signal to come: a caller that blocks it, as the mask survives exec,
// would make the wait endless.)
#include "lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyBusy;
using caproiftcp::kCopyIoFailure;
using Clock = std::chrono::steady_clock;

// Between tries: often enough that a lock let go is taken within a fraction
// of an install's time, seldom enough to cost nothing.
constexpr long kRetryNanoseconds = 10'000'000;

Step lockFailure(int error) {
    return fail(kCopyIoFailure, "cannot lock %s: %s", kServicesLockPath, std::strerror(error));
}

Step openLockFile(UniqueFd* lock) {
    *lock = UniqueFd(
        open(kServicesLockPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!lock->valid() && errno == EROFS) {
        return fail(kCopyIoFailure,
                    "%s is read-only, so %s cannot be replaced; make the change where %s can be written "
                    "(in the image or layer it comes from, or once it is mounted read-write)",
                    kServicesDir, kServicesPath, kServicesDir);
    }
    if (!lock->valid()) {
        return fail(kCopyIoFailure, "cannot open the lock file %s: %s", kServicesLockPath, std::strerror(errno));
    }
    struct stat st;
    if (fstat(lock->get(), &st) != 0) {
        return fail(kCopyIoFailure, "cannot examine the lock file %s: %s", kServicesLockPath, std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(kCopyIoFailure, "the lock file %s is not a regular file", kServicesLockPath);
    }
    return Step::done();
}

}  // namespace

Step lockServices(UniqueFd* lock) {
    const Step opened = openLockFile(lock);
    if (!opened.isDone()) return opened;
    const auto deadline = Clock::now() + std::chrono::seconds(kLockWaitSeconds);
    while (flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return lockFailure(errno);
        if (Clock::now() >= deadline) {
            return fail(kCopyBusy,
                        "another installation has held %s for %d seconds; nothing is replaced, try again later",
                        kServicesLockPath, kLockWaitSeconds);
        }
        const timespec pause = {0, kRetryNanoseconds};
        nanosleep(&pause, nullptr);
    }
    return Step::done();
}

}  // namespace qelcacpy
