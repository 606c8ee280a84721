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

// Installs copy as the services file in place of current, keeping current
// as the backup. On any failure before the final rename the services file
// is left as it was. Must be called with the lock held. Done, or
// kCopyConflict / kCopyIoFailure with the reason reported.
Step installCopy(const ServicesFile& current, std::string_view copy);

}  // namespace qelcacpy

#endif
