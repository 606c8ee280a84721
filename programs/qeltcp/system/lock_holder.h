// Who holds a file's flock now, from the kernel's table of locks, so that a
// report about a lock that stays taken can name the process to look at;
// the same on every layout of /etc, overlays included.
// The table names the process that took the lock; a child that it left the
// lock to holds it under its parent's number.
#ifndef QELTCP_LOCK_HOLDER_H
#define QELTCP_LOCK_HOLDER_H

#include <sys/types.h>

#include <optional>
#include <string>

namespace qeltcp {

struct LockHolder {
    pid_t pid;            // the taker, as this process sees it; 0 when it cannot see it
    std::string command;  // its command line, blank-separated; empty when unknown
};

// The process that holds a flock on `path` (not one that waits for it),
// or nullopt when there is none, or the file or the table cannot be read.
std::optional<LockHolder> flockHolder(const std::string& path);

}  // namespace qeltcp

#endif
