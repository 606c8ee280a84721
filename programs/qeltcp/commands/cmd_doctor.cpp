// qeltcp doctor: the installation checked, with how to mend each fault.
#include "args.h"
#include "commands.h"
#include "doctor.h"

namespace qeltcp {

int doctorCommand(const CommandArgs& /*parsed*/, Session& session) {
    DoctorReport report;
    report.end.command = "doctor";
    report.end.words = {"doctor"};
    report.checks = runChecks(session.options().pluginPath);
    for (const Check& check : report.checks) {
        if (check.verdict == Verdict::kFault) report.end.status = Status::kBroken;
    }
    return session.finish(report);
}

}  // namespace qeltcp
