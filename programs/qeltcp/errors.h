// The two ways a qeltcp command ends early: bad input (exit status 2,
// nothing was called) and a failure on the way (exit status 1).
#ifndef QELTCP_ERRORS_H
#define QELTCP_ERRORS_H

#include <stdexcept>
#include <string>

namespace qeltcp {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNotDone = 1;
inline constexpr int kExitUsage = 2;

// Bad input on the command line or in a file it names. The message is one
// line that names the problem.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something that stops the command after its input was accepted: the
// plug-in does not load, a file cannot be read, the sandbox cannot be set up.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace qeltcp

#endif
