// The lock that qeltcp's editing commands on this machine take around
// their checks and their calls: one run's check of a port, and the
// plug-in's own read of the file after it, are then never split by another
// run's install. It is advisory and only between qeltcp runs; other hosts
// of the plug-in do not take it, so an install is still checked afterwards
// (two names on one port).
//
// The lock file is the package's: CAPROIFTCP_EDIT_LOCK_FILE, root's and
// the admin group's (mode 0640) in a directory that only root can write,
// which no one else can make first, hold, or put in the way; anything else
// found there is not used. Where it is missing (qeltcp not installed from
// its package), the lock is /tmp/qeltcp.lock, with a notice that says what
// that costs; in the sandbox, whose /tmp is private, without one. A lock
// file there that belongs to a user outside the group is never waited on.
// A lock that cannot be had is waited for until a deadline and then done
// without, with a notice that says why.
#ifndef QELTCP_EDIT_LOCK_H
#define QELTCP_EDIT_LOCK_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qeltcp {

inline constexpr std::chrono::seconds kEditLockDeadline{30};

// Where the lock may be.
struct EditLockFiles {
    std::string installed;  // the package's
    std::string fallback;   // below /tmp
    bool privateTmp;        // /tmp is this process's own (the sandbox's)
};
// This machine's: CAPROIFTCP_EDIT_LOCK_FILE, /tmp/qeltcp.lock, and whether
// this process is in the sandbox.
EditLockFiles editLockFiles();

// What is amiss with the lock: the fallback's cost, or why there is none.
struct EditLockFault {
    std::string kind;  // "edit-lock-in-tmp", "no-edit-lock"
    std::string text;
    std::string fix;  // a command that mends it, or ""
};

// The lock file found, open and ready to be locked, or why there is none.
struct EditLockPlace {
    std::string path;      // the file used, or the one that could not be
    int fd = -1;           // -1: the lock is done without
    bool missing = false;  // the fallback is not there yet (looked for only)
    std::vector<EditLockFault> faults;
};
// `make`: whether to make the fallback where it is missing (an edit does,
// the doctor only looks). The caller closes fd.
EditLockPlace findEditLock(const EditLockFiles& files, bool make);

class EditLock {
public:
    explicit EditLock(std::chrono::milliseconds deadline = kEditLockDeadline,
                      const EditLockFiles& files = editLockFiles());
    ~EditLock();
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // What the run should be told of the lock: the fallback's cost, why
    // the lock is not held; empty when all is as it should be.
    const std::vector<EditLockFault>& faults() const { return faults_; }

private:
    int fd_ = -1;
    std::vector<EditLockFault> faults_;
};

}  // namespace qeltcp

#endif
