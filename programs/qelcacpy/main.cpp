// qelcacpy TOKEN PATH: installs the copy PATH as /etc/services.
//
// The privileged half of the plug-in's editing operations, meant to be
// installed setuid root. It installs a copy only for a caller holding the
// access token, only from the plug-in's own copy names, and only when the
// copy loses no line of the current services file. Exit statuses:
//    0  installed              3  the source file is not acceptable
//   16  the copy equals the     4  the services file changed since the
//       services file; nothing     copy was taken; nothing replaced
//       needed replacing        5  input/output failure
//    1  usage                   2  access denied
// Every other status comes with one line on standard error that says why.
#include <string.h>

#include <new>
#include <string>

#include "access.h"
#include "cache.h"
#include "common/copy_names.h"
#include "hygiene.h"
#include "install.h"
#include "interface/result_codes.h"
#include "lock.h"
#include "report.h"
#include "source.h"
#include "update_check.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyBadSource;
using caproiftcp::kCopyConflict;
using caproiftcp::kCopyInstalled;
using caproiftcp::kCopyUnchanged;
using caproiftcp::kCopyUsage;

// Check and install under one lock, with interruptions ignored from then
// on: no other installer can change the services file in between, and
// nothing but SIGKILL stops the command once it holds the lock. Done when
// the copy is installed.
Step updateServices(const std::string& copy) {
    UniqueFd lock;
    const Step locked = lockServices(&lock);
    if (!locked.isDone()) return locked;
    ignoreInterruptions();
    ServicesFile current;
    const Step read = readServices(&current);
    if (!read.isDone()) return read;
    if (current.bytes == copy) return Step::endWith(kCopyUnchanged);
    if (!isSafeUpdate(current.bytes, copy)) {
        return fail(kCopyConflict, "/etc/services has changed since the copy was taken; nothing is replaced");
    }
    return installCopy(current, copy);
}

// The token leaves the command line at once, so that the process list
// shows it for as short a time as can be.
Step checkToken(char* token) {
    const Step checked = checkAccessToken(token);
    explicit_bzero(token, strlen(token));
    return checked;
}

Step runSteps(int argc, char** argv) {
    if (argc != 3) return fail(kCopyUsage, "usage: qelcacpy TOKEN PATH");
    const Step checked = checkToken(argv[1]);
    if (!checked.isDone()) return checked;
    const char* path = argv[2];
    if (!caproiftcp::isCopyPath(path)) {
        return fail(kCopyBadSource,
                    "%s is not a copy name " CAPROIFTCP_COPY_PREFIX "N with N from 0 to " CAPROIFTCP_COPY_LAST,
                    path);
    }
    std::string copy;
    const Step read = readSource(path, &copy);
    if (!read.isDone()) return read;
    return updateServices(copy);
}

// The exit status.
int run(int argc, char** argv) {
    const Step ran = runSteps(argc, argv);
    if (!ran.isDone()) return ran.exitStatus();
    flushServicesCache();
    return kCopyInstalled;
}

}  // namespace
}  // namespace qelcacpy

int main(int argc, char** argv) {
    using namespace qelcacpy;
    if (!secureProcess()) {
        return fail(caproiftcp::kCopyIoFailure, "cannot set up a safe process state").exitStatus();
    }
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail(caproiftcp::kCopyIoFailure, "out of memory").exitStatus();
    }
}
