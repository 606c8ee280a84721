// Diagnosing a failed edit with the doctor's checks.
#include "diagnosis.h"

#include "common/services_paths.h"
#include "common/shell_status.h"
#include "doctor.h"
#include "interface/result_codes.h"
#include "lock_holder.h"

namespace qeltcp {
namespace {

using caproiftcp::text::Source;

// The copy command gave up waiting for its lock: the process that holds it
// still, if one does.
void checkCopyLock(std::vector<Check>& checks) {
    const std::optional<LockHolder> holder = flockHolder(caproiftcp::kServicesLockPath);
    if (!holder) return;
    const std::string lock = std::string(caproiftcp::kServicesLockPath) + ", the copy command's lock";
    if (holder->pid == 0) {
        checks.push_back({"copy-command-lock", Verdict::kFault,
                          "a process that qeltcp cannot see (in another process namespace) holds " + lock, ""});
        return;
    }
    const std::string pid = std::to_string(holder->pid);
    const std::string what = holder->command.empty() ? "" : " (" + holder->command + ")";
    checks.push_back({"copy-command-lock", Verdict::kFault,
                      "process " + pid + what + " took " + lock + ", and it is held still",
                      "if that process is stuck: kill " + pid});
}

// The parts of the installation that a failure of this code points at.
std::vector<Check> checksFor(const caproiftcp::text::ResultPart& part) {
    std::vector<Check> checks;
    switch (part.value) {
        case caproiftcp::kWriterNoAccessToken:
        case caproiftcp::kCopyAccessDenied: checkToken(checks); break;
        case caproiftcp::kReaderNoFreeTempName:
        case caproiftcp::kWriterNoFreeTempName: checkCopies(checks); break;
        // Writing a copy in /tmp failed: full, as likely as not.
        case caproiftcp::kReaderBackupNotCreated:
        case caproiftcp::kReaderBackupWriteFailed:
        case caproiftcp::kReaderBackupCloseFailed:
        case caproiftcp::kWriterCopyNotCreated:
        case caproiftcp::kWriterCopyWriteFailed:
        case caproiftcp::kWriterCopyCloseFailed: checkRoom(checks); break;
        case caproiftcp::kReaderCannotOpen:
        case caproiftcp::kReaderIncompleteRead:
            if (part.source == Source::kReader) {
                checkServicesFile(checks);
            } else {
                // The copy command's input/output failure (5): writing the
                // new file in /etc, say.
                checkCopyCommand(checks);
                checkServicesFile(checks);
                checkRoom(checks);
            }
            break;
        case caproiftcp::kShellCannotExecute:
        case caproiftcp::kShellNotFound: checkCopyCommand(checks); break;
        case caproiftcp::kCopyBusy:
            if (part.source == Source::kCopyCommand) checkCopyLock(checks);
            break;
        default:
            if (part.source == Source::kCopyCommand) {
                checkCopyCommand(checks);
                checkServicesFile(checks);
            }
            break;
    }
    return checks;
}

// Each fault as a notice that names it and its fix; whether there was one.
bool addFaults(CallReport& report, const std::vector<Check>& checks) {
    bool found = false;
    for (const Check& check : checks) {
        if (check.verdict != Verdict::kFault) continue;
        report.notices.push_back(
            {"cause", check.name + ": " + check.text + (check.fix.empty() ? "" : "; to mend it:"), check.fix});
        report.causes.push_back(check.name + ": " + check.text);
        found = true;
    }
    return found;
}

}  // namespace

bool addInstallDiagnosis(CallReport& report) {
    std::vector<Check> checks;
    checkToken(checks);
    checkCopyCommand(checks);
    checkServicesFile(checks);
    checkCopies(checks);
    checkRoom(checks);
    return addFaults(report, checks);
}

void addDiagnosis(CallReport& report) {
    if (report.outcome() != caproiftcp::text::Outcome::kFailed) return;
    for (const caproiftcp::text::ResultPart& part : report.parts) {
        if (part.outcome != caproiftcp::text::Outcome::kFailed) continue;
        addFaults(report, checksFor(part));
    }
}

}  // namespace qeltcp
