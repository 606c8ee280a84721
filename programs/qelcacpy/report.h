// The command's one line of reason on standard error. It is kept and
// written only at the end (writeReport), once the command has let go of
// the lock: standard error may be a pipe that nobody reads, and a write to
// it may block for as long as nobody does.
#ifndef QELCACPY_REPORT_H
#define QELCACPY_REPORT_H

#include "step.h"

namespace qelcacpy {

// Keeps "REASON" as the command's line and ends the step, and with it the
// command, with `status`: a failing step ends with
// `return fail(kCopy..., "...", ...)`. The first reason kept is the one.
__attribute__((format(printf, 2, 3))) Step fail(int status, const char* format, ...);

// The same line for a trouble that does not change the exit status.
__attribute__((format(printf, 1, 2))) void warn(const char* format, ...);

// The reason kept, without the prefix; empty when there is none.
const char* keptReason();

// Writes "qelcacpy: REASON" as one line on standard error, if there is one.
void writeReport();

}  // namespace qelcacpy

#endif
