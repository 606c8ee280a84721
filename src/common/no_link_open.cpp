// Opening without following any link.
#include "common/no_link_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace caproiftcp {
namespace {

// Closes fd, keeping errno, unless it is the caller's own directory.
void release(int fd, int callers) {
    if (fd < 0 || fd == callers) return;
    const int saved = errno;
    close(fd);
    errno = saved;
}

// openat with O_NOFOLLOW. A link opened with O_DIRECTORY fails with
// ENOTDIR, which would not say why.
int openNoFollow(int at, const char* name, int flags, mode_t mode) {
    const int fd = openat(at, name, flags | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != ENOTDIR) return fd;
    struct stat st;
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
    return -1;
}

// One directory further down.
int stepInto(int at, const char* name) { return openNoFollow(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC, 0); }

// The last component. With O_PATH, O_NOFOLLOW opens a link itself, which
// is refused all the same.
int openLast(int at, const char* name, int flags, mode_t mode) {
    const int fd = openNoFollow(at, name, flags, mode);
    if (fd < 0 || (flags & O_PATH) == 0) return fd;
    struct stat st;
    if (fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode)) return fd;
    close(fd);
    errno = ELOOP;
    return -1;
}

}  // namespace

int openWithoutLinksByWalk(int dir, const char* path, int flags, mode_t mode) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    int at = dir;
    if (*path == '/') {
        at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) return -1;
    }
    const char* rest = path;
    for (;;) {
        while (*rest == '/') ++rest;
        const char* end = std::strchr(rest, '/');
        const std::size_t length = end == nullptr ? std::strlen(rest) : static_cast<std::size_t>(end - rest);
        char name[NAME_MAX + 1];
        if (length > NAME_MAX) {
            release(at, dir);
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(name, rest, length);
        name[length] = '\0';
        const char* after = rest + length;
        while (*after == '/') ++after;
        // The last component, or "." for a path that ends in a slash (which
        // must then be a directory) or is "/" alone.
        if (*after == '\0') {
            const bool slash = end != nullptr;
            const int fd = openLast(at, length == 0 ? "." : name, flags | (slash ? O_DIRECTORY : 0), mode);
            release(at, dir);
            return fd;
        }
        const int next = stepInto(at, name);
        release(at, dir);
        if (next < 0) return -1;
        at = next;
        rest = after;
    }
}

int openWithoutLinks(int dir, const char* path, int flags, mode_t mode) {
#ifdef SYS_openat2
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = static_cast<unsigned>(flags);
    // openat2 refuses a mode without O_CREAT or O_TMPFILE.
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    how.mode = creates ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, dir, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // Not there (before Linux 5.6), or refused by a seccomp filter that
    // does not know it.
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG) return -1;
#endif
    return openWithoutLinksByWalk(dir, path, flags, mode);
}

}  // namespace caproiftcp
