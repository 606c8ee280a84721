// Where /etc/services stands, as far as an install goes: the copy command
// renames a new file over it, which replaces only a regular file of /etc
// itself. The copy command refuses every other place, and qeltcp's doctor
// judges by the same examination.
//
// A file mounted on /etc/services (a single file bound there, as container
// orchestrators inject configuration) looks like any other, and a rename
// over it fails with EBUSY. The kernel marks the root of a mount (statx,
// Linux 5.8); without that mark, the mount table tells. A device number
// cannot: on an overlay /etc whose layers lie on other file systems, a file
// of the lower layer shows that file system's device, and a file bound from
// /etc's own file system shows /etc's.
#ifndef CAPROIFTCP_SERVICES_PLACE_H
#define CAPROIFTCP_SERVICES_PLACE_H

#include <string>

namespace caproiftcp {

struct ServicesPlace {
    enum Kind {
        kReplaceable,    // a regular file, not a mount point of its own
        kMissing,        // nothing there
        kSymbolicLink,   // a link, which a rename would replace instead of the file
        kNotRegular,     // a directory, a device, a FIFO
        kMountPoint,     // the root of a mount of its own
        kCannotExamine,  // opening or examining it failed
    };
    Kind kind = kCannotExamine;
    int fd = -1;            // open for reading, for kReplaceable only; the caller's to close
    int error = 0;          // errno, for kCannotExamine
    const char* step = "";  // for kCannotExamine: "open" or "examine"
    std::string detail;     // the link's target, or the mount as "ROOT of SOURCE (TYPE)"; may be empty
};

// Opens the services file without following a link and without blocking,
// and says where it stands.
ServicesPlace examineServicesPlace();

// The mount on top at `path` in this process's mount table, as "ROOT of
// SOURCE (TYPE)"; empty when there is none, or the table cannot be read.
std::string mountAt(const char* path);

}  // namespace caproiftcp

#endif
