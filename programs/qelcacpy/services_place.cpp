// Where the services file stands. Each refusal says what an administrator
// can do about it, since nothing of the command can.
//
// A file mounted on /etc/services (a single file bound there, as container
// orchestrators inject configuration) looks like any other; a rename over
// it fails with EBUSY, by which time the backup would have been replaced.
// The kernel marks the root of a mount (statx, Linux 5.8); without that
// mark, the mount table tells. A device number cannot: on an overlay /etc
// whose layers lie on other file systems, a file of the lower layer shows
// that file system's device, and a file bound from /etc's own file system
// shows /etc's.
#include "services_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include "common/descriptor_io.h"
#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyIoFailure;

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A field of /proc/self/mountinfo, whose blanks and backslashes are
// written as octal escapes ("\040").
std::string unescaped(const std::string& field) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            text += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// Whether the mount table has a mount on the services file; *description
// then says "ROOT of SOURCE (TYPE)" of the one on top.
bool describeMount(std::string* description) {
    UniqueFd fd(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    std::string table;
    if (!fd.valid() || caproiftcp::readWhole(fd.get(), 1u << 20, &table) != caproiftcp::WholeRead::kOk) return false;
    std::istringstream lines(table);
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS
        std::istringstream fields(line);
        std::string id, parent, device, root, point, word, type, source;
        fields >> id >> parent >> device >> root >> point;
        if (unescaped(point) != kServicesPath) continue;
        while (fields >> word && word != "-") {
        }
        fields >> type >> source;
        // The last one is the one on top.
        *description = unescaped(root) + " of " + unescaped(source) + " (" + type + ")";
        found = true;
    }
    return found;
}

Step isMountPoint([[maybe_unused]] int fd, bool* mounted) {
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0) {
        if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
            *mounted = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
            return Step::done();
        }
    } else if (errno != ENOSYS) {
        return fail(kCopyIoFailure, "cannot examine %s: %s", kServicesPath, std::strerror(errno));
    }
#endif
    std::string description;
    *mounted = describeMount(&description);
    return Step::done();
}

Step symbolicLink() {
    char target[256] = {};
    const ssize_t n = readlink(kServicesPath, target, sizeof target - 1);
    const std::string to = n > 0 ? std::string(" to ") + std::string(target, static_cast<std::size_t>(n)) : "";
    return fail(kCopyIoFailure,
                "%s is a symbolic link%s; it is not replaced, since a rename would replace the link and not the "
                "file: make the change in the file it points to, or put that file in the link's place",
                kServicesPath, to.c_str());
}

}  // namespace

Step openServices(UniqueFd* fd, struct stat* st) {
    *fd = UniqueFd(open(kServicesPath, kOpenFlags));
    if (!fd->valid()) {
        if (errno == ELOOP) return symbolicLink();
        if (errno == ENOENT) {
            return fail(kCopyIoFailure,
                        "there is no %s; nothing is installed, since a copy only ever replaces the file it was "
                        "taken from (the previous one may be %s)",
                        kServicesPath, kServicesBackupPath);
        }
        return fail(kCopyIoFailure, "cannot open %s: %s", kServicesPath, std::strerror(errno));
    }
    if (fstat(fd->get(), st) != 0) {
        return fail(kCopyIoFailure, "cannot examine %s: %s", kServicesPath, std::strerror(errno));
    }
    if (!S_ISREG(st->st_mode)) {
        return fail(kCopyIoFailure, "%s is not a regular file; it is not replaced", kServicesPath);
    }
    bool mounted = false;
    const Step examined = isMountPoint(fd->get(), &mounted);
    if (!examined.isDone()) return examined;
    if (mounted) {
        std::string mount;
        describeMount(&mount);
        return fail(kCopyIoFailure,
                    "%s is a mount point%s%s%s, which no new file can be renamed over; nothing is installed: make "
                    "the change where it is mounted from, or unmount it and run again",
                    kServicesPath, mount.empty() ? "" : " (", mount.c_str(), mount.empty() ? "" : ")");
    }
    return Step::done();
}

Step checkServicesPlace() {
    UniqueFd fd;
    struct stat st;
    return openServices(&fd, &st);
}

}  // namespace qelcacpy
