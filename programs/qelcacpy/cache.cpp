// The name-service cache. "nscd -i services" is run directly, found on the
// command's fixed search path, with an empty environment, no descriptors
// but /dev/null, "/" as its directory, and root's ids only, group and
// further groups included: the daemon takes invalidation requests from root
// only, and nothing of the caller's may reach the helper. Its wait has a
// deadline: the file is installed by then, and a daemon that never answers
// must not hold the command, or its caller, for ever.
#include "cache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using Clock = std::chrono::steady_clock;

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

// In the child: the command's ids, which are root's alone, group and no
// further groups, once a set-uid command has read the copy (takeRootsIds
// in identity.h); default signals, none blocked, a process group of its
// own (so that anything it starts can be ended with it), and /dev/null for
// 0 to 2.
[[noreturn]] void runDaemon(const char* path) {
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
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

enum class Waited { kEnded, kTimedOut, kFailed };

// Waits for the child until the deadline, woken by its SIGCHLD, which the
// caller has blocked so that it cannot come between a look and the wait.
Waited waitUntil(pid_t pid, Clock::time_point deadline, int* status) {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    for (;;) {
        const pid_t ended = waitpid(pid, status, WNOHANG);
        if (ended == pid) return Waited::kEnded;
        if (ended < 0 && errno != EINTR) return Waited::kFailed;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return Waited::kTimedOut;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout = {static_cast<time_t>(seconds.count()),
                                  static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
        if (sigtimedwait(&child, nullptr, &timeout) < 0 && errno != EAGAIN && errno != EINTR) return Waited::kFailed;
    }
}

// Ends the child and all it started, and takes its status, which SIGKILL
// lets come soon; a child stuck in the kernel is left to init.
void endChild(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    waitUntil(pid, Clock::now() + std::chrono::seconds(1), &status);
}

}  // namespace

void flushServicesCache() {
    std::string path;
    if (!isDaemonRunning() || !findDaemon(&path)) return;
    sigset_t child;
    sigset_t before;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    if (sigprocmask(SIG_BLOCK, &child, &before) != 0) {
        warn("installed, but cannot wait for %s to flush its services cache: %s", kDaemonName, std::strerror(errno));
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) runDaemon(path.c_str());
    if (pid < 0) {
        warn("installed, but cannot start %s to flush its services cache: %s", kDaemonName, std::strerror(errno));
    } else {
        int status = 0;
        const Waited waited = waitUntil(pid, Clock::now() + std::chrono::seconds(kCacheFlushSeconds), &status);
        if (waited == Waited::kTimedOut) {
            endChild(pid);
            warn("installed, but %s -i services did not end within %d seconds and was ended; lookups may see the "
                 "old services file for a while",
                 path.c_str(), kCacheFlushSeconds);
        } else if (waited == Waited::kFailed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            if (waited == Waited::kFailed) endChild(pid);
            warn("installed, but %s -i services failed; lookups may see the old services file for a while",
                 path.c_str());
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace qelcacpy
