// The installers' lock.
#ifndef QELCACPY_LOCK_H
#define QELCACPY_LOCK_H

#include "file_io.h"
#include "step.h"

namespace qelcacpy {

// Waits for the exclusive lock on the lock file beside the services file.
// It is held as long as *lock stays open. Done, or kCopyIoFailure with the
// reason reported.
Step lockServices(UniqueFd* lock);

}  // namespace qelcacpy

#endif
