// How a qeltcp command ends, in words a script can act on. Each status has
// one exit status and one name in JSON, and neither changes from release
// to release (docs/cli.md has the table).
#ifndef QELTCP_STATUS_H
#define QELTCP_STATUS_H

#include <optional>

namespace qeltcp {

struct CallReport;

enum class Status {
    kDone,     // what was asked is in place now
    kAlready,  // it was in place before: nothing was changed
    kRefused,  // declined, or not so: a conflict with what is there, a guard rail
    kRetry,    // try again later: a transient condition (others editing, a busy lock)
    kUsage,    // the command line is wrong; nothing was loaded or called
    kBroken,   // the environment or the installation is broken
};

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitTryLater = 3;
inline constexpr int kExitBroken = 4;

int exitCodeOf(Status status);
// "done", "already", "refused", "retry", "usage", "broken".
const char* statusName(Status status);

// The status that a plug-in call's result gives, from its parts: a copy
// command that found the file changed under it, or the lock held by
// another installer past its wait, or one that a signal ended before it
// installed, is transient; one that a signal ended after it had installed
// has done its job; a copy command that refused a line the copy adds has
// refused; any other failure of an edit is the environment's. A dry run
// whose real run the installation would stop (installWouldFail) is the
// environment's too.
Status statusOfCall(const CallReport& report);

// The transient conditions that a call can fail on alone, when it is made
// again from the read: another program changed the file between the
// plug-in's read and the copy command's check (a conflict), or another
// installer held the copy command's lock for as long as it waits.
enum class Transient { kConflict, kBusyLock };
std::optional<Transient> transientFailure(const CallReport& report);

}  // namespace qeltcp

#endif
