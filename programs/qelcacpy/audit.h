// The audit trail with the system logger: one line for every run, and for
// an install two, the first sent before the new file is renamed into place.
#ifndef QELCACPY_AUDIT_H
#define QELCACPY_AUDIT_H

#include <sys/types.h>

#include "update_check.h"

namespace qelcacpy {

// Who runs the command, as the audit names it: taken at the start, as the
// command takes root's ids for itself later (identity.h).
struct Caller {
    uid_t uid = 0;        // the real user id
    char name[256] = {};  // its login name, or its number where it has none
};
Caller callerOfProcess();

struct AuditRecord {
    const Caller& caller;
    const char* copyPath;      // the path given, when it is a copy name; else null
    int status;                // the exit status
    const char* reason;        // the reason kept, if any; else ""
    const UpdateShape& shape;  // what the copy does, once the check has found it
    bool announced;            // announceInstall has named the lines already
};

// Logs, under the authpriv facility as set-id programs that change system
// files do, that the copy at copyPath is about to be installed, with the
// lines it comments out and adds: sent before the rename that installs it,
// so that no install, however the command ends, goes unlogged.
void announceInstall(const Caller& caller, const char* copyPath, const UpdateShape& shape);

// Logs the run's outcome: the caller, the outcome, the reason and, unless
// announced, the lines commented out and added. Never the token.
void writeAuditLine(const AuditRecord& record);

// Both build their line in a buffer of a fixed size, so that no shortage of
// memory costs a line, and wait for nothing: without a logger, or with one
// that does not keep up, the line is lost.

}  // namespace qelcacpy

#endif
