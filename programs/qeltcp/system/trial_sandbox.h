// A throwaway corner of this machine in which every operation can be tried
// as an ordinary user: /etc/services is a scratch copy, /tmp is private,
// /dev has no logger of the machine's, qeltcp's own directory (with the
// copy command qelcacpy beside it) comes first on PATH, and a fresh access
// token is set up for the copy command.
// Used by the sandbox command.
#ifndef QELTCP_TRIAL_SANDBOX_H
#define QELTCP_TRIAL_SANDBOX_H

#include <string>

namespace qeltcp {

struct TrialSandbox {
    std::string binDirectory;  // first on PATH now
};

// The copy command that the sandbox's edits run: qelcacpy beside qeltcp,
// whose directory comes first on PATH (or the absolute path the build names).
std::string trialCopyCommand();

// Moves this process into the sandbox, with `services` as the content of
// its /etc/services. Throws Failure when the sandbox cannot be set up. The
// process must be single-threaded.
TrialSandbox enterTrialSandbox(const std::string& services);

// A fresh token for the copy command: 16 random letters and digits.
std::string randomToken();

// The machine's nsswitch.conf with its services line replaced by one that
// asks the files alone, so that lookups answer from the scratch copy.
std::string servicesFromFiles(const std::string& nsswitch);

}  // namespace qeltcp

#endif
