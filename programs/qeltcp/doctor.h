// qeltcp doctor's checks of the installation, each with what it found and,
// for a fault, how to mend it. Each check has a name that stays (JSON
// "check"); a fault is what makes edits fail, a warning what may.
#ifndef QELTCP_DOCTOR_H
#define QELTCP_DOCTOR_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "args.h"
#include "user_names.h"

namespace qeltcp {

enum class Verdict { kOk, kWarning, kFault };

struct Check {
    std::string name;  // "token-file", "copy-command-setuid", ...
    Verdict verdict = Verdict::kOk;
    std::string text;  // what was found
    std::string fix;   // what to do about it; empty for none
};

// "ok", "warning", "fault".
const char* verdictName(Verdict verdict);

// Every check, in the order they are shown.
std::vector<Check> runChecks(const GlobalOptions& globals);

// The checks of each part.
void checkPlugin(const GlobalOptions& globals, std::vector<Check>& checks);
void checkToken(std::vector<Check>& checks);
void checkCopyCommand(std::vector<Check>& checks);
void checkServicesFile(std::vector<Check>& checks);
void checkCacheDaemon(std::vector<Check>& checks);
void checkCopies(std::vector<Check>& checks);
void checkEphemeralPorts(std::vector<Check>& checks);
void checkEditLock(std::vector<Check>& checks);

// Shared by the checks: modes as octal (and, from user_names.h, users and
// groups by name).
std::string modeText(mode_t mode);
// The user qeltcp runs as, by name.
std::string thisUser();
// What a fault costs, as the texts name it: " (result N)" for the plug-in's
// result, " (status N)" for the copy command's exit status.
std::string resultNote(int result);
std::string statusNote(int status);

}  // namespace qeltcp

#endif
