// The room of /tmp and /etc.
#include "edit_room.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/composed_line.h"

namespace qeltcp {
namespace {

// Measures the free room of a directory's file system against what an edit would need there, for
// /tmp and /etc. Where the room cannot be measured, the reason is kept in error and known stays
// false, which enough() treats as no obstacle.
Room roomOf(const char* directory, int copies, uint64_t servicesSize, bool asRoot) {
    Room room;
    room.directory = directory;
    room.copies = copies;
    struct statvfs fs;
    if (statvfs(directory, &fs) != 0) {
        room.error = std::strerror(errno);
        return room;
    }
    const uint64_t block = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    if (fs.f_blocks == 0 || block == 0) {
        room.error = "its file system gives no count of its blocks";
        return room;
    }
    room.known = true;
    // Blocks reserved for root count as free only when root does the writing.
    room.freeBytes = static_cast<uint64_t>(asRoot ? fs.f_bfree : fs.f_bavail) * block;
    // A file system may report no inode total; its inode counts are then left out of the decision.
    room.countsInodes = fs.f_files != 0;
    room.freeInodes = asRoot ? fs.f_ffree : fs.f_favail;
    const uint64_t copy = servicesSize + caproiftcp::kComposedLineMax + 1;
    // Each copy is rounded up to whole blocks by itself: 10000 bytes in blocks of 4096 take 3
    // blocks, so two copies need 24576 bytes.
    room.neededBytes = static_cast<uint64_t>(copies) * ((copy + block - 1) / block) * block;
    room.neededInodes = kRoomInodes;
    return room;
}

}  // namespace

bool Room::enough() const {
    if (!known) return true;
    return freeBytes >= neededBytes && (!countsInodes || freeInodes >= neededInodes);
}

std::vector<Room> editRoom(uint64_t servicesSize) {
    // /etc is measured as root whoever runs this, /tmp as the effective user.
    return {roomOf("/tmp", 2, servicesSize, geteuid() == 0), roomOf("/etc", 1, servicesSize, true)};
}

std::string sizeText(uint64_t bytes) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 10 * 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    uint64_t value = bytes / 1024;
    std::size_t unit = 0;
    // Moves up a unit only from 10240 on, and drops the remainder: 5 MiB reads "5120 KiB", 20 MiB
    // reads "20 MiB".
    while (value >= 10 * 1024 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
        value /= 1024;
        ++unit;
    }
    return std::to_string(value) + " " + kUnits[unit];
}

}  // namespace qeltcp
