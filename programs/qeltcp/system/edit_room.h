// The room an edit needs on the file systems it writes, and whether they
// have it: the one rule by which both the doctor and the report of a
// failed write judge them.
//
// An edit writes two copies of /etc/services in /tmp (the plug-in's backup
// and its new copy) and, through the copy command, the new services file
// in /etc (the old one stays as /etc/services-, a hard link, which some
// file systems such as tmpfs count as an inode too). So /tmp needs room
// for twice the services file, /etc for it once, and each two free inodes.
// A file takes whole blocks, and the new copy holds a line more than the
// file, the longest the plug-in composes: a copy counts as that many
// bytes, rounded up to the file system's blocks. A file system that gives
// no count of its blocks or inodes (some report 0) is not judged on them.
#ifndef QELTCP_EDIT_ROOM_H
#define QELTCP_EDIT_ROOM_H

#include <cstdint>
#include <string>
#include <vector>

namespace qeltcp {

struct Room {
    std::string directory;  // "/tmp", "/etc"
    int copies = 0;         // of the services file that an edit writes there
    bool known = false;     // statvfs answered; `error` says why not
    std::string error;
    uint64_t freeBytes = 0;
    uint64_t freeInodes = 0;
    bool countsInodes = false;  // the file system has a number of inodes
    uint64_t neededBytes = 0;   // for the copies, in whole blocks
    uint64_t neededInodes = 0;

    // Whether an edit fits.
    bool enough() const;
};

// How many inodes each directory must have free.
inline constexpr uint64_t kRoomInodes = 2;

// /tmp and /etc as they are now, for a services file of `servicesSize`
// bytes. Free room is what this user may take in /tmp and what root may in
// /etc, where the copy command writes as root.
std::vector<Room> editRoom(uint64_t servicesSize);

// "12 KiB", "512 bytes": a size as people read it, rounded down.
std::string sizeText(uint64_t bytes);

}  // namespace qeltcp

#endif
