// Private namespaces with a scratch /etc and /tmp.
#include "sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/descriptor_io.h"

namespace qel::sandbox {
namespace {

// Built on a private staging tmpfs (or the backing directory) at /tmp,
// which is then replaced by the empty private /tmp; the finished /etc stays
// reachable through its mount.
constexpr const char* kStaging = "/tmp";
constexpr const char* kHostEtc = "/tmp/host-etc";
constexpr const char* kNewEtc = "/tmp/etc";
// The machine's /dev, reachable there while the private one is filled.
constexpr const char* kHostDev = "/tmp/host-dev";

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
        return failure(std::string("unshare of the ") +
                       (uid != 0 ? "user, mount and UTS" : "mount and UTS") +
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

std::string bindHostEntry(const std::string& name, bool readOnly) {
    const std::string from = std::string(kHostEtc) + "/" + name;
    const std::string to = std::string(kNewEtc) + "/" + name;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return failure("reading /etc/" + name);
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<std::size_t>(st.st_size) + 256);
        const ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0) return failure("reading the link /etc/" + name);
        target[static_cast<std::size_t>(n)] = '\0';
        if (symlink(target.data(), to.c_str()) != 0) return failure("copying the link /etc/" + name);
        return "";
    }
    const bool made = S_ISDIR(st.st_mode) ? mkdir(to.c_str(), 0755) == 0 : writeFile(to, "", 0644);
    if (!made) return failure("making a place for /etc/" + name);
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("binding /etc/" + name);
    }
    if (readOnly && mount(nullptr, to.c_str(), nullptr,
                          MS_BIND | MS_REMOUNT | MS_RDONLY | lockedFlags(to), nullptr) != 0) {
        return failure("making /etc/" + name + " read-only");
    }
    return "";
}

std::string bindHostEntries(const Options& options) {
    const std::set<std::string> own = ownNames(options);
    DIR* dir = opendir(kHostEtc);
    if (dir == nullptr) return failure("listing /etc");
    std::string error;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || own.count(name) != 0) continue;
        if (options.hiddenEntries.count(name) != 0) continue;
        error = bindHostEntry(name, options.hostEntriesReadOnly);
        if (!error.empty()) break;
    }
    closedir(dir);
    return error;
}

std::string makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string dir = std::string(kNewEtc) + "/" + path.substr(0, slash);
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
        if (!writeFile(std::string(kNewEtc) + "/" + path, file.content, file.mode)) {
            return failure("writing /etc/" + path);
        }
    }
    return "";
}

std::string fdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The staging area: a tmpfs, or the backing directory, whose /etc is then
// the scratch /etc.
std::string mountStaging(int backing) {
    if (backing < 0) {
        if (mount("sandbox-staging", kStaging, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
            return failure("mounting a staging tmpfs");
        }
        return "";
    }
    if (mount(fdPath(backing).c_str(), kStaging, nullptr, MS_BIND, nullptr) != 0) {
        return failure("binding the backing directory");
    }
    return "";
}

std::string buildEtc(const Options& options) {
    if (mkdir(kHostEtc, 0755) != 0 || mkdir(kNewEtc, 0755) != 0) return failure("staging /etc");
    if (mount("/etc", kHostEtc, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("binding the machine's /etc");
    }
    std::string error = bindHostEntries(options);
    if (error.empty()) error = writeOwnFiles(options);
    if (!error.empty()) return error;
    if (mount(kNewEtc, "/etc", nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("putting the scratch /etc in place");
    }
    return "";
}

// The entry `name` of the machine's /dev, at the same place in the private
// one: a link copied, anything else bound (a directory with the mounts
// below it, such as /dev/pts and /dev/shm).
std::string bindDevEntry(const std::string& name) {
    const std::string from = std::string(kHostDev) + "/" + name;
    const std::string to = "/dev/" + name;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return failure("reading /dev/" + name);
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<std::size_t>(st.st_size) + 256);
        const ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0) return failure("reading the link /dev/" + name);
        target[static_cast<std::size_t>(n)] = '\0';
        if (symlink(target.data(), to.c_str()) != 0) return failure("copying the link /dev/" + name);
        return "";
    }
    const bool made = S_ISDIR(st.st_mode) ? mkdir(to.c_str(), 0755) == 0 : writeFile(to, "", 0600);
    if (!made) return failure("making a place for /dev/" + name);
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("binding /dev/" + name);
    }
    return "";
}

// A /dev of the sandbox's own, without the machine's logger.
std::string buildDev() {
    if (mkdir(kHostDev, 0755) != 0) return failure("staging /dev");
    if (mount("/dev", kHostDev, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("binding the machine's /dev");
    }
    if (mount("sandbox-dev", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) {
        return failure("mounting a private /dev");
    }
    DIR* dir = opendir(kHostDev);
    if (dir == nullptr) return failure("listing /dev");
    std::string error;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "log") continue;
        error = bindDevEntry(name);
        if (!error.empty()) break;
    }
    closedir(dir);
    if (!error.empty()) return error;
    if (umount2(kHostDev, MNT_DETACH) != 0 || rmdir(kHostDev) != 0) return failure("unstaging /dev");
    return "";
}

// What is put together on the staging area: the scratch /etc, and the
// private /dev.
std::string buildOnStaging(const Options& options, int backing) {
    std::string error = mountStaging(backing);
    if (error.empty()) error = buildEtc(options);
    if (error.empty() && !options.machineLogger) error = buildDev();
    if (!error.empty()) return error;
    if (umount2(kStaging, MNT_DETACH) != 0) return failure("taking the staging tmpfs away");
    return "";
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
        if (resolved == nullptr && errno == ENOENT) continue;  // nothing there to keep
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
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            return failure("making " + path.substr(0, slash));
        }
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return failure("making " + path);
    return "";
}

// Binds each kept directory at its place in the private /tmp.
std::string bindKeptDirectories(const std::vector<KeptDirectory>& kept) {
    for (const KeptDirectory& dir : kept) {
        std::string error = makeDirectories(dir.path);
        if (!error.empty()) return error;
        const std::string source = "/proc/self/fd/" + std::to_string(dir.fd);
        if (mount(source.c_str(), dir.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            return failure("keeping " + dir.path + " visible");
        }
    }
    return "";
}

// Opened before the staging area hides it, should it lie below /tmp.
std::string openBacking(const Options& options, int* backing) {
    *backing = -1;
    if (options.backingDirectory.empty()) return "";
    *backing = open(options.backingDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*backing < 0) return failure("opening " + options.backingDirectory);
    return "";
}

std::string mountPrivateTmp(const std::vector<KeptDirectory>& kept, int backing) {
    if (backing < 0) {
        if (mount("sandbox-tmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
            return failure("mounting the private /tmp");
        }
        return bindKeptDirectories(kept);
    }
    const std::string tmp = fdPath(backing) + "/tmp";
    if (mkdir(tmp.c_str(), 0700) != 0 || chmod(tmp.c_str(), 01777) != 0) {
        return failure("making the private /tmp in the backing directory");
    }
    if (mount(tmp.c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0) {
        return failure("binding the private /tmp");
    }
    return bindKeptDirectories(kept);
}

}  // namespace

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
    // The kept directories are opened in the new mount namespace, whose
    // mounts alone can be bound there, and before anything hides them.
    std::vector<KeptDirectory> kept;
    int backing = -1;
    std::string error = enterNamespaces();
    if (error.empty()) error = openKeptDirectories(options, &kept);
    if (error.empty()) error = openBacking(options, &backing);
    if (error.empty()) error = buildOnStaging(options, backing);
    if (error.empty()) error = mountPrivateTmp(kept, backing);
    for (const KeptDirectory& dir : kept) close(dir.fd);
    if (backing >= 0) close(backing);
    if (!error.empty()) return error;
    if (sethostname(options.hostName.data(), options.hostName.size()) != 0) {
        return failure("setting the host name");
    }
    return "";
}

}  // namespace qel::sandbox
