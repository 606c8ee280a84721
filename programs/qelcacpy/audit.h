// The audit trail: one line to the system logger for every run.
#ifndef QELCACPY_AUDIT_H
#define QELCACPY_AUDIT_H

#include "update_check.h"

namespace qelcacpy {

struct AuditRecord {
    const char* copyPath;       // the path given, when it is a copy name; else null
    int status;                 // the exit status
    const char* reason;         // the reason kept, if any; else ""
    const UpdateShape& shape;   // what the copy does, once the check has found it
};

// Logs the run under the authpriv facility, as set-id programs that
// change system files do: the caller's user, the outcome, the reason and
// the lines commented out and added. Never the token. Waits for nothing:
// without a logger, or with one that does not keep up, the line is lost.
void writeAuditLine(const AuditRecord& record);

}  // namespace qelcacpy

#endif
