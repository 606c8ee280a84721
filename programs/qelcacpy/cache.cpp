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
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using Clock = std::chrono::steady_clock;

using caproiftcp::findCacheDaemon;
using caproiftcp::isCacheDaemonRunning;
using caproiftcp::kCacheDaemonName;

// In the child: the command's ids, which are root's alone, group and no
// further groups, once a set-uid command has read the copy (takeRootsIds
// in identity.h); a process group of its own (so that anything it starts
// can be ended with it), default signals, none blocked, and /dev/null for
// 0 to 2. It leaves the caller's process group before it takes signals
// again, so that a signal meant for the caller's job (an interrupt at its
// terminal) cannot end the flush.
[[noreturn]] void runDaemon(const char* path) {
    setpgid(0, 0);
    // Only SIGKILL and SIGSTOP, which are never anything else, refuse.
    for (int sig = 1; sig < NSIG; ++sig) (void)signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
    char* const argv[] = {const_cast<char*>(kCacheDaemonName), const_cast<char*>("-i"), const_cast<char*>("services"),
                          nullptr};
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
        const timespec timeout = {
            static_cast<time_t>(seconds.count()),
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

// How the helper ended, for the warning: the cause of a failed flush is
// the daemon's, or the machine's, to look into.
std::string endOf(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    return "ended with wait status " + std::to_string(status);
}

}  // namespace

void flushServicesCache() {
    std::string path;
    if (!isCacheDaemonRunning() || !findCacheDaemon(&path)) return;
    sigset_t child;
    sigset_t before;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    if (sigprocmask(SIG_BLOCK, &child, &before) != 0) {
        warn("installed, but cannot wait for %s to flush its services cache: %s", kCacheDaemonName,
             std::strerror(errno));
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) runDaemon(path.c_str());
    if (pid < 0) {
        warn("installed, but cannot start %s to flush its services cache: %s", kCacheDaemonName, std::strerror(errno));
    } else {
        int status = 0;
        const Waited waited = waitUntil(pid, Clock::now() + std::chrono::seconds(kCacheFlushSeconds), &status);
        if (waited == Waited::kTimedOut) {
            endChild(pid);
            warn(
                "installed, but %s -i services did not end within %d seconds and was ended; lookups may see the "
                "old services file for a while",
                path.c_str(), kCacheFlushSeconds);
        } else if (waited == Waited::kFailed) {
            const int error = errno;
            endChild(pid);
            warn(
                "installed, but waiting for %s -i services failed: %s; it was ended, and lookups may see the old "
                "services file for a while",
                path.c_str(), std::strerror(error));
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            warn("installed, but %s -i services %s; lookups may see the old services file for a while", path.c_str(),
                 endOf(status).c_str());
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace qelcacpy
