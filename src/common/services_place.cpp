// The examination of where /etc/services stands (services_place.h).
#include "common/services_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "common/descriptor_io.h"
#include "common/services_paths.h"

namespace caproiftcp {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A field of /proc/self/mountinfo, whose blanks and backslashes are
// written as octal escapes ("\040"); a backslash without three octal
// digits behind it stands for itself.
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

// Whether the file open at fd is the root of a mount: statx's mark where
// the kernel sets it, else an entry of the mount table at the services
// file. 1, 0, or -1 with errno.
int isMountRoot([[maybe_unused]] int fd) {
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0) {
        if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
            return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? 1 : 0;
        }
    } else if (errno != ENOSYS) {
        return -1;
    }
#endif
    return mountAt(kServicesPath).empty() ? 0 : 1;
}

ServicesPlace cannot(const char* step, ServicesPlace place) {
    place.kind = ServicesPlace::kCannotExamine;
    place.error = errno;
    place.step = step;
    if (place.fd >= 0) close(place.fd);
    place.fd = -1;
    return place;
}

}  // namespace

std::string mountAt(const char* path) {
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    std::string table;
    const bool read = fd >= 0 && readWhole(fd, 1u << 20, &table) == WholeRead::kOk;
    if (fd >= 0) close(fd);
    if (!read) return "";
    std::istringstream lines(table);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS
        std::istringstream fields(line);
        std::string id, parent, device, root, point, word, type, source;
        fields >> id >> parent >> device >> root >> point;
        if (unescaped(point) != path) continue;
        while (fields >> word && word != "-") {
        }
        fields >> type >> source;
        // The last one is the one on top.
        found = unescaped(root) + " of " + unescaped(source) + " (" + type + ")";
    }
    return found;
}

ServicesPlace examineServicesPlace() {
    ServicesPlace place;
    place.fd = open(kServicesPath, kOpenFlags);
    if (place.fd < 0) {
        if (errno == ENOENT) {
            place.kind = ServicesPlace::kMissing;
        } else if (errno == ELOOP) {
            place.kind = ServicesPlace::kSymbolicLink;
            char target[256] = {};
            const ssize_t n = readlink(kServicesPath, target, sizeof target - 1);
            if (n > 0) place.detail.assign(target, static_cast<std::size_t>(n));
        } else {
            return cannot("open", place);
        }
        return place;
    }
    struct stat st;
    if (fstat(place.fd, &st) != 0) return cannot("examine", place);
    int mounted = 0;
    if (!S_ISREG(st.st_mode)) {
        place.kind = ServicesPlace::kNotRegular;
    } else if ((mounted = isMountRoot(place.fd)) < 0) {
        return cannot("examine", place);
    } else if (mounted == 1) {
        place.kind = ServicesPlace::kMountPoint;
        place.detail = mountAt(kServicesPath);
    } else {
        place.kind = ServicesPlace::kReplaceable;
        return place;
    }
    close(place.fd);
    place.fd = -1;
    return place;
}

}  // namespace caproiftcp
