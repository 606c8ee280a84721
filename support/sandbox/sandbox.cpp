// Private namespaces with a scratch /etc, /tmp and /dev, in a root of the
// sandbox's own.
#include "sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/descriptor_io.h"
#include "common/no_link_open.h"

namespace qel::sandbox {
namespace {

// Where the new root is put together: a tmpfs over /tmp, which the sandbox
// hides anyway, so that every other path of the machine stays in sight to
// be bound into it. It then becomes the root, and the machine's root is
// taken away: nothing of the machine lies below the scratch /etc, /tmp and
// /dev, and unmounting one of them shows an empty directory of the new
// root, never the machine's.
constexpr const char* kNewRoot = "/tmp";

// The directories that the new root holds of its own, in place of the
// machine's.
const std::set<std::string> kOwnTopLevel = {"etc", "tmp", "dev"};

// The mark of the sandbox's root (inside()), an empty file of its own.
constexpr const char* kMark = "/.qel-sandbox";

std::string inNewRoot(const std::string& path) { return kNewRoot + path; }

std::string failure(const std::string& what) {
    return "cannot set up the sandbox: " + what + ": " + std::strerror(errno);
}

bool writeFile(const std::string& path, const std::string& content, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    if (caproiftcp::writeWhole(fd, content) != 0) {
        close(fd);
        return false;
    }
    return fchmod(fd, mode) == 0 && close(fd) == 0;
}

// One write: the kernel takes a map in a single write only, so a loop of
// writes would not help.
bool writeProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

std::string enterNamespaces() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    int flags = CLONE_NEWNS | CLONE_NEWUTS;
    if (uid != 0) flags |= CLONE_NEWUSER;
    if (unshare(flags) != 0) {
        return failure(std::string("unshare of the ") + (uid != 0 ? "user, mount and UTS" : "mount and UTS") +
                       " namespaces failed (they are needed for the tests; as a user, "
                       "unprivileged user namespaces must be enabled)");
    }
    if (uid != 0) {
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return failure("mapping the user to root in the user namespace");
        }
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failure("making the mounts private");
    }
    return "";
}

// Every top-level name that the scratch /etc gets from the options.
std::set<std::string> ownNames(const Options& options) {
    std::set<std::string> names;
    for (const auto& [path, file] : options.etcFiles) names.insert(path.substr(0, path.find('/')));
    return names;
}

// Keeps the flags that the kernel locks on a mount seen from a user
// namespace; a remount that drops one of them is refused.
unsigned long lockedFlags(const std::string& path) {
    struct statvfs fs;
    if (statvfs(path.c_str(), &fs) != 0) return 0;
    unsigned long flags = 0;
    if (fs.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (fs.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (fs.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    if (fs.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (fs.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (fs.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    return flags;
}

// The machine's entry `from` at `to`, a place of the sandbox's own: a link
// copied, anything else bound with the mounts below it (/dev/pts below
// /dev, say) onto an empty directory or file, which is what unmounting it
// there shows.
std::string bindEntry(const std::string& from, const std::string& to, bool readOnly) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return failure("reading " + from);
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<std::size_t>(st.st_size) + 256);
        const ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0) return failure("reading the link " + from);
        target[static_cast<std::size_t>(n)] = '\0';
        if (symlink(target.data(), to.c_str()) != 0) return failure("copying the link " + from);
        return "";
    }
    const bool made = S_ISDIR(st.st_mode) ? mkdir(to.c_str(), 0755) == 0 : writeFile(to, "", 0600);
    if (!made) return failure("making a place for " + from);
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("binding " + from);
    }
    if (readOnly &&
        mount(nullptr, to.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | lockedFlags(to), nullptr) != 0) {
        return failure("making " + from + " read-only");
    }
    return "";
}

// Binds every entry of the machine's directory `dir` but those `left` out
// at the same name in `to`.
std::string bindEntries(const std::string& dir, const std::string& to, const std::set<std::string>& left,
                        bool readOnly) {
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return failure("listing " + dir);
    std::string error;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || left.count(name) != 0) continue;
        const std::string from = (dir == "/" ? "" : dir) + "/" + name;
        error = bindEntry(from, to + "/" + name, readOnly);
        if (!error.empty()) break;
    }
    closedir(listing);
    return error;
}

std::string makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = inNewRoot("/etc/" + path.substr(0, slash));
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return failure("making /etc/" + path);
    }
    return "";
}

std::string writeOwnFiles(const Options& options) {
    for (const auto& [path, file] : options.etcFiles) {
        if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos) {
            errno = EINVAL;
            return failure("placing /etc/" + path);
        }
        std::string error = makeParents(path);
        if (!error.empty()) return error;
        if (!writeFile(inNewRoot("/etc/" + path), file.content, file.mode)) {
            return failure("writing /etc/" + path);
        }
    }
    return "";
}

std::string fdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The new root's own directory `name` (etc or tmp), from a tmpfs of its own
// or from a directory made in the backing directory.
std::string mountScratch(const std::string& name, int backing, mode_t mode) {
    const std::string at = inNewRoot("/" + name);
    if (mkdir(at.c_str(), 0755) != 0) return failure("making a place for /" + name);
    if (backing < 0) {
        char options[16];
        std::snprintf(options, sizeof options, "mode=%04o", static_cast<unsigned>(mode));
        if (mount(("sandbox-" + name).c_str(), at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
            return failure("mounting a private /" + name);
        }
        return "";
    }
    // Made and opened in the directory's descriptor, never through a link.
    const int dir = mkdirat(backing, name.c_str(), 0700) == 0
                        ? openat(backing, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                        : -1;
    if (dir < 0 || fchmod(dir, mode) != 0) {
        if (dir >= 0) close(dir);
        return failure("making the private /" + name + " in the backing directory");
    }
    const bool bound = mount(fdPath(dir).c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!bound) {
        const std::string error = failure("binding the private /" + name);
        close(dir);
        return error;
    }
    close(dir);
    return "";
}

// The scratch /etc: the machine's entries bound in, the options' files
// written.
std::string buildEtc(const Options& options, int backing) {
    std::string error = mountScratch("etc", backing, 0755);
    if (!error.empty()) return error;
    std::set<std::string> left = ownNames(options);
    left.insert(options.hiddenEntries.begin(), options.hiddenEntries.end());
    error = bindEntries("/etc", inNewRoot("/etc"), left, options.hostEntriesReadOnly);
    if (!error.empty()) return error;
    return writeOwnFiles(options);
}

// The sandbox's /dev: a tmpfs with every entry of the machine's bound in
// but log, the system logger's socket; or, to keep the logger, the
// machine's /dev as a whole.
std::string buildDev(const Options& options) {
    const std::string at = inNewRoot("/dev");
    if (options.machineLogger) return bindEntry("/dev", at, false);
    if (mkdir(at.c_str(), 0755) != 0 || mount("sandbox-dev", at.c_str(), "tmpfs", MS_NOSUID, "mode=0755") != 0) {
        return failure("mounting a private /dev");
    }
    return bindEntries("/dev", at, {"log"}, false);
}

// A directory of the machine's /tmp, held open while /tmp is replaced.
struct KeptDirectory {
    std::string path;  // absolute, without "." or ".." parts or links
    int fd;
};

// Opens the kept directories that lie below /tmp.
std::string openKeptDirectories(const Options& options, std::vector<KeptDirectory>* kept) {
    for (const std::string& wanted : options.keptTmpDirectories) {
        char* resolved = realpath(wanted.c_str(), nullptr);
        // Nothing there to keep, or nothing the caller could reach inside
        // either (a checkout below another user's 0700 home, say).
        if (resolved == nullptr && (errno == ENOENT || errno == EACCES)) continue;
        if (resolved == nullptr) return failure("finding " + wanted);
        const std::string path = resolved;
        std::free(resolved);
        if (path.compare(0, 5, "/tmp/") != 0) continue;
        const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return failure("opening " + path);
        kept->push_back({path, fd});
    }
    return "";
}

std::string makeDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            return failure("making " + path.substr(0, slash));
        }
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return failure("making " + path);
    return "";
}

// The private /tmp, with each kept directory bound at its place.
std::string buildTmp(const std::vector<KeptDirectory>& kept, int backing) {
    std::string error = mountScratch("tmp", backing, 01777);
    for (const KeptDirectory& dir : kept) {
        if (!error.empty()) break;
        const std::string at = inNewRoot(dir.path);
        error = makeDirectories(at);
        if (error.empty() && mount(fdPath(dir.fd).c_str(), at.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            error = failure("keeping " + dir.path + " visible");
        }
    }
    return error;
}

// Opened before the new root hides it, should it lie below /tmp. The
// scratch /etc and /tmp are made in it, so it must be the caller's own,
// writable by no one else, and reached without a link.
std::string openBacking(const Options& options, int* backing) {
    *backing = -1;
    if (options.backingDirectory.empty()) return "";
    const std::string& dir = options.backingDirectory;
    *backing = caproiftcp::openWithoutLinks(AT_FDCWD, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*backing < 0) {
        return failure("opening " + dir + (errno == ELOOP ? " (a symbolic link is on its way)" : ""));
    }
    struct stat st;
    if (fstat(*backing, &st) != 0) return failure("looking at " + dir);
    if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        errno = EPERM;
        return failure(dir + " is not a directory of the caller's own that no one else can write");
    }
    return "";
}

// The new root: every other top-level entry of the machine's bound in as it
// is, /proc and /sys too; then read-only, so that what is written where an
// unmounted /etc, /tmp or /dev was fails.
std::string buildRoot(const Options& options, const std::vector<KeptDirectory>& kept, int backing) {
    if (mount("sandbox-root", kNewRoot, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        return failure("mounting a tmpfs for the new root");
    }
    std::set<std::string> own = kOwnTopLevel;
    own.insert(kMark + 1);
    std::string error = bindEntries("/", kNewRoot, own, false);
    if (error.empty() && !writeFile(inNewRoot(kMark), "", 0444)) error = failure("marking the new root");
    if (error.empty()) error = buildEtc(options, backing);
    if (error.empty()) error = buildDev(options);
    if (error.empty()) error = buildTmp(kept, backing);
    if (!error.empty()) return error;
    const unsigned long readOnly = MS_BIND | MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV;
    if (mount(nullptr, kNewRoot, nullptr, readOnly, nullptr) != 0) {
        return failure("making the new root read-only");
    }
    return "";
}

// The working directory's path, to be taken up again in the new root.
std::string workingDirectory() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? path : "/";
}

// The new root becomes the root, the machine's is stacked on it and taken
// away.
std::string switchRoot(const std::string& cwd) {
    if (chdir(kNewRoot) != 0) return failure("entering the new root");
    if (syscall(SYS_pivot_root, ".", ".") != 0) {
        return failure(
            "making the new root the root (which needs the present root to be a mount's "
            "own, not a directory of one, as in a chroot)");
    }
    if (umount2(".", MNT_DETACH) != 0) return failure("taking the machine's root away");
    // The same path, which now leads through the sandbox's mounts; where it
    // leads nowhere (below the machine's /tmp, say), the root.
    if (chdir(cwd.c_str()) != 0 && chdir("/") != 0) return failure("entering the root");
    return "";
}

}  // namespace

bool inside() {
    struct stat st;
    return lstat(kMark, &st) == 0 && S_ISREG(st.st_mode);
}

Options defaultOptions() {
    Options options;
    options.etcFiles["services"] = {"", 0644};
    options.etcFiles["hosts"] = {
        "127.0.0.1\tlocalhost\n"
        "::1\tlocalhost ip6-localhost ip6-loopback\n"
        "192.0.2.10\tqelhost.example.test qelhost\n"
        "198.51.100.4\tv4only.example.test v4only\n"
        "2001:db8::6\tv6only.example.test v6only\n"
        "192.0.2.20\tdual.example.test dual\n"
        "2001:db8::20\tdual.example.test dual\n",
        0644};
    options.etcFiles["nsswitch.conf"] = {
        "passwd: files\n"
        "group: files\n"
        "shadow: files\n"
        "hosts: files\n"
        "networks: files\n"
        "protocols: files\n"
        "services: files\n",
        0644};
    return options;
}

std::string enter(const Options& options) {
    const std::string cwd = workingDirectory();
    // The kept directories are opened in the new mount namespace, whose
    // mounts alone can be bound there, and before anything hides them.
    std::vector<KeptDirectory> kept;
    int backing = -1;
    std::string error = enterNamespaces();
    if (error.empty()) error = openKeptDirectories(options, &kept);
    if (error.empty()) error = openBacking(options, &backing);
    if (error.empty()) error = buildRoot(options, kept, backing);
    for (const KeptDirectory& dir : kept) close(dir.fd);
    if (backing >= 0) close(backing);
    if (error.empty()) error = switchRoot(cwd);
    if (!error.empty()) return error;
    if (sethostname(options.hostName.data(), options.hostName.size()) != 0) {
        return failure("setting the host name");
    }
    return "";
}

}  // namespace qel::sandbox
