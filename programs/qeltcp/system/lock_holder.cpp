// The holder of a flock, from /proc/locks.
#include "lock_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "text_file.h"

namespace qeltcp {
namespace {

// "MAJOR:MINOR:INODE" as the table writes it: the numbers of the device in
// hex, the inode in decimal.
std::string fileKey(dev_t device, ino_t inode) {
    char key[64];
    std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(device), minor(device),
                  static_cast<unsigned long long>(inode));
    return key;
}

// The device that the table names a file's locks by: that of the file
// system of the mount the file lies on, as the mount table gives it. On
// most layouts that is the file's st_dev as well, but not on an overlay
// whose layers lie on other file systems, where stat gives a device of the
// layer; so the mount's is taken on every layout. st_dev where the kernel
// names no mount (statx without STATX_MNT_ID, before Linux 5.8).
dev_t lockDevice(const std::string& path, dev_t statDevice) {
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &sx) != 0 || (sx.stx_mask & STATX_MNT_ID) == 0) {
        return statDevice;
    }
    std::string error;
    const auto mounts = readWholeFile("/proc/self/mountinfo", &error);
    if (!mounts) return statDevice;
    // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ..."
    for (const std::string& line : splitLines(*mounts)) {
        std::istringstream fields(line);
        unsigned long long id = 0;
        unsigned long long parent = 0;
        unsigned int major = 0;
        unsigned int minor = 0;
        char colon = 0;
        if (!(fields >> id >> parent >> major >> colon >> minor) || colon != ':') continue;
        if (id == sx.stx_mnt_id) return makedev(major, minor);
    }
    return statDevice;
}

std::string commandLine(pid_t pid) {
    std::string error;
    const auto text = readWholeFile("/proc/" + std::to_string(pid) + "/cmdline", &error);
    if (!text) return "";
    std::string words = *text;
    while (!words.empty() && words.back() == '\0') words.pop_back();
    for (char& c : words) {
        if (c == '\0') c = ' ';
    }
    return words;
}

// The taker of a flock held on the file of `device` and `inode`, from the
// table's lines "ID: FLOCK  ADVISORY  WRITE PID MAJ:MIN:INODE 0 EOF"; one
// that waits for the lock has "->" after its ID.
std::optional<pid_t> heldFlockPid(const std::string& locks, dev_t device, ino_t inode) {
    const std::string key = fileKey(device, inode);
    for (const std::string& line : splitLines(locks)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, file;
        long pid = 0;
        if (!(fields >> id >> kind) || kind != "FLOCK") continue;  // a waiter's, or another kind
        if (!(fields >> advisory >> mode >> pid >> file) || file != key) continue;
        return static_cast<pid_t>(pid > 0 ? pid : 0);
    }
    return std::nullopt;
}

}  // namespace

std::optional<LockHolder> flockHolder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    std::string error;
    const auto locks = readWholeFile("/proc/locks", &error);
    if (!locks) return std::nullopt;
    const std::optional<pid_t> pid = heldFlockPid(*locks, lockDevice(path, st.st_dev), st.st_ino);
    if (!pid) return std::nullopt;
    return LockHolder{*pid, *pid > 0 ? commandLine(*pid) : ""};
}

}  // namespace qeltcp
