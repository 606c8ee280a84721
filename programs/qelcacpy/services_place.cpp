// Where the services file stands (common/services_place.h, which qeltcp's
// doctor judges by too). Each refusal says what an administrator can do
// about it, since nothing of the command can.
#include "services_place.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/services_place.h"
#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyIoFailure;
using caproiftcp::ServicesPlace;

// Gives the step for a place that cannot be replaced. The switch has no default, so a compiler
// that checks enum switches can point out a kind added later without a case.
Step refuse(const ServicesPlace& place) {
    switch (place.kind) {
        case ServicesPlace::kReplaceable: return Step::done();
        case ServicesPlace::kMissing:
            return fail(kCopyIoFailure,
                        "there is no %s; nothing is installed, since a copy only ever replaces the file it was "
                        "taken from (the previous one may be %s)",
                        kServicesPath, kServicesBackupPath);
        case ServicesPlace::kSymbolicLink:
            // The two conditional strings go together: with an empty detail both print nothing,
            // otherwise the text reads "is a symbolic link to TARGET".
            return fail(kCopyIoFailure,
                        "%s is a symbolic link%s%s; it is not replaced, since a rename would replace the link and "
                        "not the file: make the change in the file it points to, or put that file in the link's "
                        "place",
                        kServicesPath, place.detail.empty() ? "" : " to ", place.detail.c_str());
        case ServicesPlace::kNotRegular:
            return fail(kCopyIoFailure, "%s is not a regular file; it is not replaced", kServicesPath);
        case ServicesPlace::kMountPoint:
            return fail(kCopyIoFailure,
                        "%s is a mount point%s%s%s, which no new file can be renamed over; nothing is installed: "
                        "make the change where it is mounted from, or unmount it and run again",
                        kServicesPath, place.detail.empty() ? "" : " (", place.detail.c_str(),
                        place.detail.empty() ? "" : ")");
        case ServicesPlace::kCannotExamine:
            // The step completes the phrase "cannot ...", and the error number comes from the
            // place, since errno may have changed after the examination.
            return fail(kCopyIoFailure, "cannot %s %s: %s", place.step, kServicesPath, std::strerror(place.error));
    }
    // Reached only for a kind that no case above handles, so that it still refuses.
    return fail(kCopyIoFailure, "cannot examine %s", kServicesPath);
}

}  // namespace

// On a refusal neither *fd nor *st is written. The descriptor is taken over only for kReplaceable.
Step openServices(UniqueFd* fd, struct stat* st) {
    const ServicesPlace place = caproiftcp::examineServicesPlace();
    if (place.kind != ServicesPlace::kReplaceable) return refuse(place);
    *fd = UniqueFd(place.fd);
    // Asks the open descriptor and not the path, so that *st describes the very file that will be
    // read, even if another is renamed over the name meanwhile.
    if (fstat(fd->get(), st) != 0) {
        return fail(kCopyIoFailure, "cannot examine %s: %s", kServicesPath, std::strerror(errno));
    }
    return Step::done();
}

// Both results are dropped on return, so the answer holds only for the moment of the call.
Step checkServicesPlace() {
    UniqueFd fd;
    struct stat st;
    return openServices(&fd, &st);
}

}  // namespace qelcacpy
