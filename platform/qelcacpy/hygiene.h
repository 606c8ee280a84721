// Privilege hygiene: what the command does before it trusts its own state.
#ifndef QELCACPY_HYGIENE_H
#define QELCACPY_HYGIENE_H

#include <signal.h>

namespace qelcacpy {

// Run first of all: descriptors 0 to 2 open (on /dev/null where they were
// closed) and no others, an environment of a fixed PATH and LC_ALL=C
// only, umask 022, no core dumps, and no death by a write to a closed pipe
// or past the file size limit (those writes fail instead). Returns
// kCopyInstalled or kCopyIoFailure.
int secureProcess();

// Ignores the signals that interrupt a program from outside (terminal,
// hang-up, termination, timers) for as long as it lives, so that an
// install once begun is carried through; then restores them.
class SignalShield {
public:
    SignalShield();
    ~SignalShield();
    SignalShield(const SignalShield&) = delete;
    SignalShield& operator=(const SignalShield&) = delete;

private:
    static constexpr int kCount = 13;
    struct sigaction saved_[kCount];
};

}  // namespace qelcacpy

#endif
