// The lock that qeltcp's editing commands on this machine take around
// their checks and their calls: one run's check of a port, and the
// plug-in's own read of the file after it, are then never split by another
// run's install. It is advisory and only between qeltcp runs; other hosts
// of the plug-in do not take it, so an install is still checked afterwards
// (two names on one port). A lock that cannot be had (another user's file
// in the way, a holder that never lets go) is waited for until a deadline
// and then done without, with a notice that says why.
#ifndef QELTCP_EDIT_LOCK_H
#define QELTCP_EDIT_LOCK_H

#include <chrono>
#include <optional>

#include "report.h"

namespace qeltcp {

// In /tmp, where every user may create it; a read-only descriptor is all
// that flock needs, so the first run's file serves every user.
inline constexpr const char* kEditLockPath = "/tmp/qeltcp.lock";
inline constexpr std::chrono::seconds kEditLockDeadline{30};

class EditLock {
public:
    explicit EditLock(std::chrono::milliseconds deadline = kEditLockDeadline);
    ~EditLock();
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Why the lock is not held; nullopt when it is.
    const std::optional<Notice>& notice() const { return notice_; }

private:
    int fd_ = -1;
    std::optional<Notice> notice_;
};

}  // namespace qeltcp

#endif
