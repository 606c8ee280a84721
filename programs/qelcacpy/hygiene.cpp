// Privilege hygiene. A setuid program inherits its caller's descriptors,
// environment, umask, resource limits, signal dispositions and timers; none
// of them may change what it does.
#include "hygiene.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "paths.h"

namespace qelcacpy {
namespace {

// Signals that the process's own faults raise, which must still end it;
// SIGKILL and SIGSTOP cannot be ignored, and an ignored SIGCHLD would take
// away the status of the children it waits for.
constexpr int kNotIgnored[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGSEGV, SIGBUS,
                               SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,  SIGABRT};

bool isIgnorable(int sig) {
    for (int kept : kNotIgnored) {
        if (sig == kept) return false;
    }
    return true;
}

// Without them the next file opened would become standard error, and a
// report would be written into it.
bool openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened != fd) return false;
    }
    return true;
}

// Kernels before 5.9 have no close_range. Counting up to the descriptor
// limit would miss descriptors opened before the caller lowered it, so the
// ones there are are listed instead.
bool closeListedDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return false;
    const int listing = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != listing) close(fd);
    }
    closedir(dir);
    return true;
}

bool closeOtherDescriptors() {
    if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return true;
    return errno == ENOSYS && closeListedDescriptors();
}

bool resetEnvironment() {
    return clearenv() == 0 && setenv("PATH", kSafePath, 1) == 0 && setenv("LC_ALL", "C", 1) == 0;
}

// The process holds the access token; a core file or a debugger would show
// it. A piped core handler ignores the size limit, so the process is made
// undumpable as well.
bool disableCoreDumps() {
    const struct rlimit none = {0, 0};
    return setrlimit(RLIMIT_CORE, &none) == 0 && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

// A caller's ignored SIGCHLD survives exec and would make waitpid fail.
bool setWriteAndChildSignals() {
    return signal(SIGPIPE, SIG_IGN) != SIG_ERR && signal(SIGXFSZ, SIG_IGN) != SIG_ERR &&
           signal(SIGCHLD, SIG_DFL) != SIG_ERR;
}

}  // namespace

bool secureProcess() {
    if (!openStandardDescriptors() || !closeOtherDescriptors()) return false;
    umask(022);
    return resetEnvironment() && disableCoreDumps() && setWriteAndChildSignals();
}

void ignoreInterruptions() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The C library keeps a few real-time signals to itself; sigaction
    // refuses those, and nobody else can send them as such.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (isIgnorable(sig)) sigaction(sig, &ignore, nullptr);
    }
}

}  // namespace qelcacpy
