// qelcacpy TOKEN PATH: installs the copy PATH as /etc/services.
//
// The privileged half of the plug-in's editing operations, meant to be
// installed setuid root. It installs a copy only for root or a member of
// the token file's group holding the access token, only from the plug-in's
// own copy names, only when the copy loses no line of the current services
// file, and only when it adds and comments out a few lines at most, the
// lines it adds in the form of entries or comments. Exit statuses:
//    0  installed               4  the services file changed since the
//   16  the copy equals the        copy was taken; nothing replaced (the
//       services file; nothing     operation can be run again at once)
//       needed replacing        5  input/output failure, or a services
//    1  usage                      file that a rename cannot replace
//    2  access denied          14  another installer held the lock for
//    3  the source file is         kLockWaitSeconds; try again later
//       not acceptable         15  more lines added or commented out
//                                  than allowed, or an added line that
//                                  is not an entry or a comment
// Every other status comes with one line on standard error that says why,
// written once the lock is let go; every run is logged (audit.h).
#include <string.h>

#include <new>
#include <string>

#include "access.h"
#include "added_lines.h"
#include "audit.h"
#include "cache.h"
#include "common/copy_changes.h"
#include "common/copy_names.h"
#include "hygiene.h"
#include "identity.h"
#include "install.h"
#include "interface/result_codes.h"
#include "lock.h"
#include "report.h"
#include "services_place.h"
#include "source.h"
#include "update_check.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyBadSource;
using caproiftcp::kCopyConflict;
using caproiftcp::kCopyInstalled;
using caproiftcp::kCopyIoFailure;
using caproiftcp::kCopyUnchanged;
using caproiftcp::kCopyUsage;

// What a run has found, which outlives the lock: the audit lines name the
// caller and the lines.
struct Run {
    Caller caller;
    const char* path = nullptr;  // once it is known to be a copy name
    std::string copy;
    ServicesFile current;
    UpdateShape shape;
    bool announced = false;
};

// Check and install under one lock, with interruptions ignored from then
// on: no other installer can change the services file in between, and
// nothing but SIGKILL stops the command once it holds the lock. The install
// is logged as about to be made before its rename, so that the command,
// killed at any point, never leaves an install unlogged. Done when the copy
// is installed. The lock goes with the return.
Step updateServices(Run* run) {
    // Before the lock file is made: a services file that cannot be
    // replaced is refused with /etc as it was.
    Step step = checkServicesPlace();
    if (!step.isDone()) return step;
    UniqueFd lock;
    step = lockServices(&lock);
    if (!step.isDone()) return step;
    step = ignoreInterruptions();
    if (!step.isDone()) return step;
    step = readServices(&run->current);
    if (!step.isDone()) return step;
    if (run->current.bytes == run->copy) return Step::endWith(kCopyUnchanged);
    run->shape = examineUpdate(run->current.bytes, run->copy, caproiftcp::kCopyMaxLines);
    if (!run->shape.safe) {
        return fail(kCopyConflict, "/etc/services has changed since the copy was taken; nothing is replaced");
    }
    step = checkChanges(run->path, run->copy, run->shape);
    if (!step.isDone()) return step;
    step = prepareInstall(run->current, run->copy);
    if (!step.isDone()) return step;
    announceInstall(run->caller, run->path, run->shape);
    run->announced = true;
    return completeInstall();
}

// The token leaves the command line at once, so that the process list
// shows it for as short a time as can be.
Step checkToken(char* token) {
    const Step checked = checkAccessToken(token);
    explicit_bzero(token, strlen(token));
    return checked;
}

Step runSteps(int argc, char** argv, Run* run) {
    if (argc != 3) return fail(kCopyUsage, "usage: qelcacpy TOKEN PATH");
    // Any other path is neither shown nor logged: it may be anything, the
    // token too.
    if (caproiftcp::isCopyPath(argv[2])) run->path = argv[2];
    Step step = checkToken(argv[1]);
    if (!step.isDone()) return step;
    if (run->path == nullptr) {
        return fail(kCopyBadSource,
                    "the path is not a copy name " CAPROIFTCP_COPY_PREFIX "N with N from 0 to " CAPROIFTCP_COPY_LAST);
    }
    step = readSource(run->path, &run->copy);
    if (!step.isDone()) return step;
    // The copy is read: nothing more is done as the caller, who from now on
    // can neither signal nor stop the command.
    step = takeRootsIds();
    if (!step.isDone()) return step;
    return updateServices(run);
}

}  // namespace
}  // namespace qelcacpy

// Whatever the outcome, the lock is let go (with updateServices' return)
// before anything but the announcement of an install is logged, reported
// or waited for.
int main(int argc, char** argv) {
    using namespace qelcacpy;
    Run run;
    int status = kCopyInstalled;
    try {
        Step ran = secureProcess();
        run.caller = callerOfProcess();
        if (ran.isDone()) ran = runSteps(argc, argv, &run);
        if (!ran.isDone()) status = ran.exitStatus();
    } catch (const std::bad_alloc&) {
        status = fail(kCopyIoFailure, "out of memory").exitStatus();
    }
    writeAuditLine({run.caller, run.path, status, keptReason(), run.shape, run.announced});
    if (status == kCopyInstalled) {
        try {
            flushServicesCache();
        } catch (const std::bad_alloc&) {
            warn("installed, but out of memory to flush the name-service cache");
        }
    }
    writeReport();
    return status;
}
