// The attempts of an editing command. An attempt that ends in a passing
// condition (the copy command found the file changed under it, or another
// program took the port while the install ran) is made again from reading
// the file, after a short random wait, a bounded number of times; only
// when they run out is the condition reported.
#ifndef QELTCP_ATTEMPTS_H
#define QELTCP_ATTEMPTS_H

#include <chrono>
#include <string>
#include <vector>

#include "report.h"
#include "session.h"

namespace qeltcp {

class Attempts {
public:
    // Enough for eight runs that all start at the same moment.
    static constexpr int kMax = 10;

    explicit Attempts(Session& session) : session_(session) {}

    int number() const { return number_; }
    // After a passing failure, `why` (its cause in words): true while
    // attempts are left, saying so to people; false when they have run out.
    bool another(const std::string& why);
    // Before an attempt after the first: the short random wait.
    void pause();
    // One notice for the ending that tells the attempts, when there were
    // more than one.
    std::vector<Notice> notices() const;

private:
    Session& session_;
    int number_ = 1;
    std::vector<std::string> reasons_;
    std::chrono::milliseconds wait_{0};
};

}  // namespace qeltcp

#endif
