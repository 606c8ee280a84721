// The command's one-line reasons on standard error.
#ifndef QELCACPY_REPORT_H
#define QELCACPY_REPORT_H

#include "step.h"

namespace qelcacpy {

// Writes "qelcacpy: REASON" as one line and ends the step, and with it the
// command, with `status`: a failing step ends with
// `return fail(kCopy..., "...", ...)`.
__attribute__((format(printf, 2, 3))) Step fail(int status, const char* format, ...);

// The same line for a trouble that does not change the exit status.
__attribute__((format(printf, 1, 2))) void warn(const char* format, ...);

}  // namespace qelcacpy

#endif
