// The attempts of an editing command. An attempt that ends in a transient
// condition (the copy command found the file changed under it, or its lock
// held by another installer; or another program took the port while the
// install ran) is made again from reading the file, after a short random
// wait, a bounded number of times; only when they run out is the
// condition reported.
#ifndef QELTCP_ATTEMPTS_H
#define QELTCP_ATTEMPTS_H

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "report.h"
#include "session.h"

namespace qeltcp {

// Why an attempt ended in a transient condition, in words; and whether that
// was the copy command's lock, held by another installer for as long as
// the copy command waits for it.
struct TransientCause {
    TransientCause(std::string words, bool lockBusy = false) : why(std::move(words)), busyLock(lockBusy) {}
    std::string why;
    bool busyLock;
};

class Attempts {
public:
    // Enough for eight runs that all start at the same moment.
    static constexpr int kMax = 10;
    // Of them, those that may end on a busy lock. Each has waited out the
    // copy command's deadline (10 seconds) already, and a holder that keeps
    // the lock that long is stuck more likely than slow: one more attempt
    // catches one that lets go just then, and the caller hears "try again
    // later" within half a minute rather than after ten such waits.
    static constexpr int kMaxBusyLock = 2;

    explicit Attempts(Session& session) : session_(session) {}

    int number() const { return number_; }
    // After a transient failure, its cause: true while attempts are left,
    // saying so to people; false when they have run out.
    bool another(const TransientCause& cause);
    // Before an attempt after the first: the short random wait.
    void pause();
    // One notice for the ending that tells the attempts, when there were
    // more than one.
    std::vector<Notice> notices() const;

private:
    Session& session_;
    int number_ = 1;
    int busyLocks_ = 0;
    std::vector<std::string> reasons_;
    std::chrono::milliseconds wait_{0};
};

}  // namespace qeltcp

#endif
