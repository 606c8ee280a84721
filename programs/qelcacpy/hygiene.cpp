// Privilege hygiene. A setuid program inherits its caller's descriptors,
// environment, umask, resource limits, signal dispositions, signal mask and
// timers; none of them may change what it does.
#include "hygiene.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyIoFailure;

Step unsafe(const char* what) {
    return fail(kCopyIoFailure, "cannot set up a safe process state: %s: %s", what, std::strerror(errno));
}

Step unsafe(const char* what, const char* name) {
    return fail(kCopyIoFailure, "cannot set up a safe process state: %s %s: %s", what, name, std::strerror(errno));
}

Step unsafe(const char* what, int fd) {
    return fail(kCopyIoFailure, "cannot set up a safe process state: %s %d: %s", what, fd, std::strerror(errno));
}

// The limits that an install needs, at least. A caller may lower any limit
// before exec, and one that stops the command halfway (memory for the
// copies, the file size of the new file, the CPU time's SIGKILL, the
// descriptors it opens, the process of the cache flush) would end an
// install undone or unreported. The command itself keeps to far less: two
// texts of kMaxCopySize at most, a dozen descriptors, one process.
struct LimitFloor {
    int resource;
    const char* name;
    rlim_t atLeast;
};

constexpr rlim_t kMiB = 1u << 20;
constexpr LimitFloor kLimitFloors[] = {
    {RLIMIT_AS, "address space", 1024 * kMiB},
    {RLIMIT_DATA, "data size", 1024 * kMiB},
    {RLIMIT_STACK, "stack size", 8 * kMiB},
    {RLIMIT_FSIZE, "file size", kMaxCopySize},
    {RLIMIT_CPU, "CPU time", 60},
    {RLIMIT_NOFILE, "open files", 64},
    // Counted for the real user, which is root once the command has taken
    // root's ids (identity.h).
    {RLIMIT_NPROC, "processes", 64},
};

// Raises the soft and the hard limit to the floor where they are lower.
// Without the privilege to raise a hard limit (root of a user namespace, a
// container's root without CAP_SYS_RESOURCE) the soft one goes as far as
// the hard one allows, and the caller's hard limit binds the run: it can
// make the install fail, or end it, but neither leave a part of a file in
// place nor an install unlogged, which is announced before its rename from
// a buffer of its own (audit.h). That loss is the caller's alone.
Step raiseLimit(const LimitFloor& floor) {
    struct rlimit now;
    if (getrlimit(floor.resource, &now) != 0) return unsafe("examining the limit of", floor.name);
    struct rlimit wanted = {std::max(now.rlim_cur, floor.atLeast), std::max(now.rlim_max, floor.atLeast)};
    if (wanted.rlim_cur == now.rlim_cur && wanted.rlim_max == now.rlim_max) return Step::done();
    if (setrlimit(floor.resource, &wanted) == 0) return Step::done();
    if (errno == EPERM) {
        wanted = {std::max(now.rlim_cur, std::min(now.rlim_max, floor.atLeast)), now.rlim_max};
        if (wanted.rlim_cur == now.rlim_cur || setrlimit(floor.resource, &wanted) == 0) return Step::done();
    }
    return unsafe("raising the limit of", floor.name);
}

Step raiseLimits() {
    for (const LimitFloor& floor : kLimitFloors) {
        const Step raised = raiseLimit(floor);
        if (!raised.isDone()) return raised;
    }
    return Step::done();
}

// Signals that the process's own faults raise, which must still end it;
// SIGKILL and SIGSTOP cannot be ignored, and an ignored SIGCHLD would take
// away the status of the children it waits for.
constexpr int kNotIgnored[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

bool isIgnorable(int sig) {
    for (int kept : kNotIgnored) {
        if (sig == kept) return false;
    }
    return true;
}

// Without them the next file opened would become standard error, and a
// report would be written into it.
Step openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        if (errno != EBADF) return unsafe("examining descriptor", fd);
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        // The lowest free descriptor, which is fd: those below it are open.
        if (opened < 0) return unsafe("opening /dev/null for descriptor", fd);
    }
    return Step::done();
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
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && fd > 2 && fd <= INT_MAX && fd != listing) close(static_cast<int>(fd));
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

// Set-uid root, the command runs with the caller's group; the files it
// creates would get that group until it changes their owner.
bool takeRootsGroup() { return geteuid() != 0 || getegid() == 0 || setegid(0) == 0; }

// The process holds the access token; a core file or a debugger would show
// it. A piped core handler ignores the size limit, so the process is made
// undumpable as well.
Step disableCoreDumps() {
    const struct rlimit none = {0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0) return unsafe("limiting core files to nothing");
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return unsafe("making the process undumpable");
    return Step::done();
}

// A caller's ignored SIGCHLD survives exec and would make waitpid fail.
Step setWriteAndChildSignals() {
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
        return unsafe("ignoring the signals of failing writes");
    }
    if (signal(SIGCHLD, SIG_DFL) == SIG_ERR) return unsafe("resetting SIGCHLD");
    return Step::done();
}

}  // namespace

Step secureProcess() {
    // First: a descriptor limit of 0 would leave no descriptor to open.
    Step step = raiseLimits();
    if (!step.isDone()) return step;
    step = openStandardDescriptors();
    if (!step.isDone()) return step;
    if (!closeOtherDescriptors()) return unsafe("closing inherited descriptors");
    umask(022);
    if (!resetEnvironment()) return unsafe("replacing the environment");
    if (!takeRootsGroup()) return unsafe("taking root's group");
    if (chdir("/") != 0) return unsafe("changing to the directory /");
    step = disableCoreDumps();
    if (!step.isDone()) return step;
    return setWriteAndChildSignals();
}

Step ignoreInterruptions() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!isIgnorable(sig) || sigaction(sig, &ignore, nullptr) == 0) continue;
        // The C library keeps a few real-time signals to itself; sigaction
        // refuses those, and nobody else can send them as such.
        if (errno == EINVAL) continue;
        return fail(kCopyIoFailure, "cannot ignore signal %d while installing: %s", sig, std::strerror(errno));
    }
    return Step::done();
}

}  // namespace qelcacpy
