// Looking at other processes through /proc, for tests that run real ones:
// what program a process runs, which files it has open, and waiting for
// such a state to come.
#ifndef QELTEST_PROCESSES_H
#define QELTEST_PROCESSES_H

#include <sys/types.h>

#include <functional>
#include <string>

namespace qeltest {

// Waits up to 30 s for condition; false when it never held.
bool waitFor(const std::function<bool()>& condition);
// Whether process pid has path open.
bool hasOpen(pid_t pid, const std::string& path);
// Whether process pid runs the program at `path` by now.
bool runsProgram(pid_t pid, const std::string& path);
// The parent of process pid, or 0.
pid_t parentOf(pid_t pid);

}  // namespace qeltest

#endif
