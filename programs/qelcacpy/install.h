// The services file as it is, and the atomic install of a new one.
#ifndef QELCACPY_INSTALL_H
#define QELCACPY_INSTALL_H

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "file_io.h"
#include "step.h"

namespace qelcacpy {

struct ServicesFile {
    UniqueFd fd;
    struct stat st = {};
    std::string bytes;
};

// Reads the current services file (services_place.h says which files can
// be replaced). Done, or kCopyConflict / kCopyIoFailure with the reason
// kept.
Step readServices(ServicesFile* current);

// The install of copy as the services file in place of current, in two
// steps, with the lock held. prepareInstall writes the new file beside the
// services file and keeps current as the backup; completeInstall then
// renames the new file into place and flushes the directory. A failure
// before that rename leaves the services file as it was, and no work file.
// Done, or kCopyConflict / kCopyIoFailure with the reason kept.
Step prepareInstall(const ServicesFile& current, std::string_view copy);
Step completeInstall();

}  // namespace qelcacpy

#endif
