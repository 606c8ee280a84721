// Attempts and their waits.
#include "attempts.h"

#include <thread>

#include "random_wait.h"

namespace qeltcp {

// Keeps the count, the reasons and the next wait of a command's attempts. Each transient failure
// goes through another(), which decides whether to go on and draws the wait that pause() then
// sleeps off; notices() tells the collected reasons at the end.
bool Attempts::another(const TransientCause& cause) {
    reasons_.push_back(cause.why);
    if (cause.busyLock) ++busyLocks_;
    if (number_ >= kMax || busyLocks_ >= kMaxBusyLock) return false;
    // Counted before the wait is drawn, which keeps the upper bound above the lower: 10 and 100 ms
    // before attempt 2, 10 and 900 ms before attempt 10.
    ++number_;
    // Wider with every attempt, so that runs that collided spread out.
    wait_ = randomWait(std::chrono::milliseconds(10), std::chrono::milliseconds(100 * (number_ - 1)));
    const bool lastForTheLock = busyLocks_ > 0 && busyLocks_ + 1 == kMaxBusyLock;
    session_.say("trying again (attempt " + std::to_string(number_) + " of " + std::to_string(kMax) +
                 (lastForTheLock ? ", the last should the lock stay busy" : "") + ") in " +
                 std::to_string(wait_.count()) + " ms: " + cause.why);
    return true;
}

void Attempts::pause() {
    std::this_thread::sleep_for(wait_);
    wait_ = std::chrono::milliseconds(0);
}

std::vector<Notice> Attempts::notices() const {
    if (reasons_.empty()) return {};
    std::string text = "made " + std::to_string(number_) + (number_ == 1 ? " attempt" : " attempts") + ":";
    for (std::size_t i = 0; i < reasons_.size(); ++i) {
        text += std::string(i == 0 ? " " : "; ") + "attempt " + std::to_string(i + 1) + ", " + reasons_[i];
    }
    return {{"attempts", text, ""}};
}

}  // namespace qeltcp
