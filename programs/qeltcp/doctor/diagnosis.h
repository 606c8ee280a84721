// After a failed edit, the doctor's checks that bear on its result (the
// token for 96 and 2, the copy command for 126, 127 and its own failures,
// the copy names for 10 and 32, the room in /tmp and /etc for a copy that
// could not be written and for the copy command's 5, the services file for
// the reader's, the holder of the copy command's lock for 14), so that the
// report names the cause and the fix.
#ifndef QELTCP_DIAGNOSIS_H
#define QELTCP_DIAGNOSIS_H

#include "report.h"

namespace qeltcp {

// Adds a "cause" notice, with the fix as its command, for each fault found.
void addDiagnosis(CallReport& report);

// Under --dry-run, for an edit whose real run would read the services file
// and so have the copy command install a copy: the doctor's checks of what
// that needs (the token, the copy command, the services file, the copy
// names, the room in /tmp and /etc), which make an edit fail where they
// find a fault. Adds a "cause"
// notice for each fault found; true when there is one.
bool addInstallDiagnosis(CallReport& report);

}  // namespace qeltcp

#endif
