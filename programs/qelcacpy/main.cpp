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

// Check and install under one lock, with interruptions ignored from then
// on: no other installer can change the services file in between, and
// nothing but SIGKILL stops the command once it holds the lock. Done when
// the copy is installed. The lock goes with the return.
Step updateServices(const char* path, const std::string& copy, ServicesFile& current, UpdateShape* shape) {
    // Before the lock file is made: a services file that cannot be
    // replaced is refused with /etc as it was.
    Step step = checkServicesPlace();
    if (!step.isDone()) return step;
    UniqueFd lock;
    step = lockServices(&lock);
    if (!step.isDone()) return step;
    step = ignoreInterruptions();
    if (!step.isDone()) return step;
    step = readServices(&current);
    if (!step.isDone()) return step;
    if (current.bytes == copy) return Step::endWith(kCopyUnchanged);
    *shape = examineUpdate(current.bytes, copy, caproiftcp::kCopyMaxLines);
    if (!shape->safe) {
        return fail(kCopyConflict, "/etc/services has changed since the copy was taken; nothing is replaced");
    }
    step = checkChanges(path, copy, *shape);
    if (!step.isDone()) return step;
    return installCopy(current, copy);
}

// The token leaves the command line at once, so that the process list
// shows it for as short a time as can be.
Step checkToken(char* token) {
    const Step checked = checkAccessToken(token);
    explicit_bzero(token, strlen(token));
    return checked;
}

// The texts and what the check found outlive the lock: the audit line
// names the lines.
struct Texts {
    std::string copy;
    ServicesFile current;
    UpdateShape shape;
};

Step runSteps(int argc, char** argv, Texts* texts) {
    if (argc != 3) return fail(kCopyUsage, "usage: qelcacpy TOKEN PATH");
    const Step checked = checkToken(argv[1]);
    if (!checked.isDone()) return checked;
    const char* path = argv[2];
    // The path is not shown: it may be anything, the token too.
    if (!caproiftcp::isCopyPath(path)) {
        return fail(kCopyBadSource,
                    "the path is not a copy name " CAPROIFTCP_COPY_PREFIX "N with N from 0 to " CAPROIFTCP_COPY_LAST);
    }
    const Step read = readSource(path, &texts->copy);
    if (!read.isDone()) return read;
    return updateServices(path, texts->copy, texts->current, &texts->shape);
}

// Logs the run; without memory for the line, it goes unlogged.
void audit(int argc, char** argv, int status, const UpdateShape& shape) {
    const AuditRecord record{argc == 3 && caproiftcp::isCopyPath(argv[2]) ? argv[2] : nullptr, status, keptReason(),
                             shape};
    try {
        writeAuditLine(record);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace
}  // namespace qelcacpy

// Whatever the outcome, the lock is let go (with updateServices' return)
// before anything is logged, reported or waited for.
int main(int argc, char** argv) {
    using namespace qelcacpy;
    Texts texts;
    int status = kCopyInstalled;
    try {
        Step ran = secureProcess();
        if (ran.isDone()) ran = runSteps(argc, argv, &texts);
        if (!ran.isDone()) status = ran.exitStatus();
    } catch (const std::bad_alloc&) {
        status = fail(kCopyIoFailure, "out of memory").exitStatus();
    }
    audit(argc, argv, status, texts.shape);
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
