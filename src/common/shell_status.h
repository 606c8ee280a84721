// What the shell reports as the exit status of a command it could not run
// or that a signal ended. The plug-in runs the copy command through the
// shell and passes such a status on; the result texts say what it means.
// And where that shell looks for the command when PATH is unset.
#ifndef CAPROIFTCP_SHELL_STATUS_H
#define CAPROIFTCP_SHELL_STATUS_H

#include <cstdint>

namespace caproiftcp {

enum ShellStatus : int32_t {
    kShellCannotExecute = 126,  // found, but not executable
    kShellNotFound = 127,       // not on the search path
};

// A command that a signal ended: 128 + the signal's number (1 to 64 on
// Linux).
inline constexpr int kShellSignalBase = 128;
inline constexpr int kShellSignalCount = 64;

inline constexpr bool isShellSignalReport(int status) {
    return status > kShellSignalBase && status <= kShellSignalBase + kShellSignalCount;
}

// The search path of a shell started with PATH unset.
inline constexpr const char* kShellDefaultPath = "/usr/local/bin:/usr/bin:/bin";

}  // namespace caproiftcp

#endif
