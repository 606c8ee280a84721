// The name-service cache. "nscd -i services" is run directly, found on the
// command's fixed search path, with an empty environment, no descriptors
// but /dev/null, and the full identity of the command's owner: the daemon
// takes invalidation requests from root only.
#include "cache.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

// Where the daemon listens; without it no daemon is running.
constexpr const char* kDaemonSocket = "/var/run/nscd/socket";
constexpr const char* kDaemonName = "nscd";

bool isDaemonRunning() {
    struct stat st;
    return stat(kDaemonSocket, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The first executable file named nscd on the fixed search path.
bool findDaemon(std::string* path) {
    const std::string dirs = kSafePath;
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        *path = dirs.substr(start, end - start) + "/" + kDaemonName;
        struct stat st;
        if (stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0) return true;
        start = end + 1;
    }
    return false;
}

bool isSetId() { return getuid() != geteuid() || getgid() != getegid(); }

// In the child: when the command runs set-id, its own ids as the real ones
// too and no groups of the caller's; default signals, and /dev/null for 0
// to 2. A command that is not set-id has nobody else's ids to drop (and in
// a user namespace may not touch its groups).
[[noreturn]] void runDaemon(const char* path) {
    if (isSetId()) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
            _exit(126);
        }
    }
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
    char* const argv[] = {const_cast<char*>(kDaemonName), const_cast<char*>("-i"),
                          const_cast<char*>("services"), nullptr};
    char* const envp[] = {nullptr};
    execve(path, argv, envp);
    _exit(127);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

void flushServicesCache() {
    std::string path;
    if (!isDaemonRunning() || !findDaemon(&path)) return;
    const pid_t pid = fork();
    if (pid < 0) {
        warn("installed, but cannot start %s to flush its services cache: %s", kDaemonName, std::strerror(errno));
        return;
    }
    if (pid == 0) runDaemon(path.c_str());
    const int status = waitFor(pid);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        warn("installed, but %s -i services failed; lookups may see the old services file for a while",
             path.c_str());
    }
}

}  // namespace qelcacpy
