// Where the services file stands: an install renames a new file over it,
// which works only for a regular file of /etc itself.
#ifndef QELCACPY_SERVICES_PLACE_H
#define QELCACPY_SERVICES_PLACE_H

#include <sys/stat.h>

#include "file_io.h"
#include "step.h"

namespace qelcacpy {

// Opens the services file for reading and checks that a rename can replace
// it: that it is there, not a symbolic link, a regular file, and not a
// mount point of its own. Done with *fd and *st set, or kCopyIoFailure
// with a reason that says what to do.
Step openServices(UniqueFd* fd, struct stat* st);

// The same check alone, made before anything in /etc is touched.
Step checkServicesPlace();

}  // namespace qelcacpy

#endif
