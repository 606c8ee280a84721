// A check of the installation as reports carry it: what the doctor found
// and, for a fault, how to mend it. Each check has a name that stays (JSON
// "check"); a fault is what makes edits fail or what lost an instance's
// registration (a lost line, a reserved port that is not), a warning what
// may.
#ifndef QELTCP_CHECK_H
#define QELTCP_CHECK_H

#include <string>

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

}  // namespace qeltcp

#endif
