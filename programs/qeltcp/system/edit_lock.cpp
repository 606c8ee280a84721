// Finding and taking the edit lock.
#include "edit_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "build_config.h"
#include "common/no_link_open.h"
#include "random_wait.h"
#include "sandbox.h"
#include "user_names.h"

namespace qeltcp {
namespace {

constexpr const char* kGroup = CAPROIFTCP_ADMIN_GROUP;

// Never follows a link, never blocks on a FIFO, never becomes a terminal.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Whether uid is a member of the admin group, by the group database.
bool inAdminGroup(uid_t uid) {
    const passwd* user = getpwuid(uid);
    if (user == nullptr) return false;
    const std::string name = user->pw_name;
    const gid_t primary = user->pw_gid;
    const group* admins = getgrnam(kGroup);
    if (admins == nullptr) return false;
    if (admins->gr_gid == primary) return true;
    for (char** member = admins->gr_mem; *member != nullptr; ++member) {
        if (name == *member) return true;
    }
    return false;
}

// Whether a lock file of uid's may be waited on: root's, this user's, or
// a member's of the admin group.
bool mayWaitOn(uid_t uid) { return uid == 0 || uid == geteuid() || inAdminGroup(uid); }

EditLockFault withoutLock(const std::string& path, const std::string& why, const std::string& fix = "") {
    return {"no-edit-lock",
            "going on without the lock " + path + " that keeps qeltcp runs on this machine apart: " + why +
                "; the install is checked afterwards all the same",
            fix};
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Why a file of `st` may not be the package's lock, or "".
std::string installedFault(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != 0) return "it is " + userName(st.st_uid) + "'s, not root's";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others than root can write it";
    return "";
}

struct Opened {
    int fd = -1;
    bool missing = false;  // not there, nor its directory
    std::string why;       // why it is not used, when it is there
    std::string fix;       // a command that mends that, or ""
};

// The package's lock made afresh, as its postinst and tmpfiles.d make it.
std::string makeInstalled(const std::string& path) {
    return "install -d -m 0755 " + parentOf(path) + " && rm -rf " + path + " && install -m 0640 -g " + kGroup +
           " /dev/null " + path;
}

// The package's lock: in a directory of root's that no one else can
// write, reached without a link, a file of root's that no one else can
// write. Anything else in its place was not put there by the package.
Opened openInstalled(const std::string& path) {
    Opened out;
    const std::string dir = parentOf(path);
    const int dirFd = caproiftcp::openWithoutLinks(AT_FDCWD, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        const int error = errno;
        out.missing = error == ENOENT;
        out.why = error == ELOOP ? "a symbolic link is on its way"
                                 : "its directory " + dir + " cannot be opened (" + std::strerror(error) + ")";
        return out;
    }
    struct stat st;
    if (fstat(dirFd, &st) != 0 || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        out.why = "its directory " + dir + " is not one that only root can write";
        out.fix = "as root: chown root:root " + dir + " && chmod 0755 " + dir + " && " + makeInstalled(path);
        close(dirFd);
        return out;
    }
    const int fd = openat(dirFd, nameOf(path).c_str(), kOpenFlags);
    const int error = errno;
    close(dirFd);
    if (fd < 0) {
        out.missing = error == ENOENT;
        if (error == EACCES) {
            out.why = std::string("only root and the members of ") + kGroup + " may take it, and " +
                      userName(geteuid()) + " is neither";
            if (const group* admins = getgrnam(kGroup)) {
                out.why += sessionNote(admins->gr_gid);
                out.fix = groupFix(admins->gr_gid);
            } else {
                out.fix = "as root: usermod -a -G " + std::string(kGroup) + " " + userName(geteuid()) +
                          " (then log in again)";
            }
        } else {
            out.why = std::string("it cannot be opened (") + std::strerror(error) + ")";
        }
        return out;
    }
    out.why =
        fstat(fd, &st) != 0 ? std::string("it cannot be examined (") + std::strerror(errno) + ")" : installedFault(st);
    if (out.why.empty()) {
        out.fd = fd;
    } else {
        out.fix = "as root: " + makeInstalled(path);
        close(fd);
    }
    return out;
}

// The fallback below /tmp, made by the first run that needs it: readable
// by every user whatever the umask, so that all can lock it, or, made by
// root or a member, the group's alone.
int makeFallback(const std::string& path, bool privateTmp) {
    const int fd = open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return -1;
    const group* admins = privateTmp ? nullptr : getgrnam(kGroup);
    const bool known = admins != nullptr;
    const gid_t gid = known ? admins->gr_gid : 0;
    const bool admin = geteuid() == 0 || inAdminGroup(geteuid());
    if (known && admin && fchown(fd, static_cast<uid_t>(-1), gid) == 0) {
        (void)fchmod(fd, 0640);
    } else {
        (void)fchmod(fd, 0644);
    }
    return fd;
}

Opened openFallback(const std::string& path, bool make, bool privateTmp) {
    Opened out;
    for (int tries = 0; tries < 2; ++tries) {
        int fd = open(path.c_str(), kOpenFlags);
        if (fd < 0 && errno == ENOENT && !make) {
            out.missing = true;
            return out;
        }
        if (fd < 0 && errno == ENOENT) {
            fd = makeFallback(path, privateTmp);
            if (fd < 0 && errno == EEXIST) continue;  // another run made it first
        }
        if (fd < 0) {
            out.why = std::string("it cannot be opened (") + std::strerror(errno) + ")";
            return out;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            out.why = "it is not a regular file";
        } else if (!mayWaitOn(st.st_uid)) {
            out.why = "it is " + userName(st.st_uid) + "'s, who is not root nor in group " + kGroup +
                      ", and may hold it to make every edit wait";
        }
        if (!out.why.empty()) {
            out.fix = "its owner or root: rm " + path;
            close(fd);
            return out;
        }
        out.fd = fd;
        return out;
    }
    out.why = "it keeps coming and going";
    return out;
}

EditLockFault inTmp(const EditLockFiles& files) {
    return {"edit-lock-in-tmp",
            "qeltcp's edit lock " + files.installed +
                " is not there (the qeltcp package makes it), so this "
                "run takes " +
                files.fallback +
                ", which any user could make first or hold, to make edits "
                "go on without it or wait",
            "as root: " + makeInstalled(files.installed)};
}

}  // namespace

EditLockFiles editLockFiles() { return {CAPROIFTCP_EDIT_LOCK_FILE, "/tmp/qeltcp.lock", qel::sandbox::inside()}; }

EditLockPlace findEditLock(const EditLockFiles& files, bool make) {
    EditLockPlace place;
    if (!files.privateTmp) {
        const Opened installed = openInstalled(files.installed);
        place.path = files.installed;
        place.fd = installed.fd;
        if (!installed.missing) {
            if (installed.fd < 0) place.faults.push_back(withoutLock(files.installed, installed.why, installed.fix));
            return place;
        }
        place.faults.push_back(inTmp(files));
    }
    const Opened fallback = openFallback(files.fallback, make, files.privateTmp);
    place.path = files.fallback;
    place.fd = fallback.fd;
    place.missing = fallback.missing;
    if (fallback.fd < 0 && !fallback.missing) {
        place.faults.push_back(withoutLock(files.fallback, fallback.why, fallback.fix));
    }
    return place;
}

EditLock::EditLock(std::chrono::milliseconds deadline, const EditLockFiles& files) {
    const EditLockPlace place = findEditLock(files, true);
    faults_ = place.faults;
    const int fd = place.fd;
    if (fd < 0) return;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            faults_.push_back(
                withoutLock(place.path, std::string("it cannot be locked (") + std::strerror(errno) + ")"));
            close(fd);
            return;
        }
        if (std::chrono::steady_clock::now() >= end) {
            faults_.push_back(withoutLock(
                place.path, "another program has held it for " +
                                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(deadline).count()) +
                                " s"));
            close(fd);
            return;
        }
        std::this_thread::sleep_for(randomWait(std::chrono::milliseconds(5), std::chrono::milliseconds(25)));
    }
    fd_ = fd;
}

EditLock::~EditLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace qeltcp
