// The installers' lock.
#ifndef QELCACPY_LOCK_H
#define QELCACPY_LOCK_H

#include "file_io.h"
#include "step.h"

namespace qelcacpy {

// Takes the exclusive lock on the lock file beside the services file,
// waiting up to kLockWaitSeconds for another installer to let go of it. It
// is held as long as *lock stays open. Done, or kCopyBusy when the wait
// ran out, or kCopyIoFailure, with the reason kept.
Step lockServices(UniqueFd* lock);

}  // namespace qelcacpy

#endif
