// How one step of the command ends: done, so that the next step may
// follow, or with the exit status that ends the command. A step that ends
// the command has reported why already (see fail in report.h), except for
// kCopyUnchanged, which needs no reason.
#ifndef QELCACPY_STEP_H
#define QELCACPY_STEP_H

namespace qelcacpy {

class [[nodiscard]] Step {
public:
    static constexpr Step done() { return Step(kDone); }
    // The command ends with `status`, one of the copy command's exit
    // statuses other than kCopyInstalled, which only the whole command
    // gives.
    static constexpr Step endWith(int status) { return Step(status); }

    constexpr bool isDone() const { return status_ == kDone; }
    // The exit status that the command ends with; for a step that ended it.
    constexpr int exitStatus() const { return status_; }

private:
    static constexpr int kDone = -1;
    constexpr explicit Step(int status) : status_(status) {}
    int status_;
};

}  // namespace qelcacpy

#endif
