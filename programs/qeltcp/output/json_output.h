// Reports as JSON: one object a line, one per plug-in call ("type":
// "call"), and last the command's ending ("type": "result"). Every object
// carries the schema version. docs/cli.md describes the members.
#ifndef QELTCP_JSON_OUTPUT_H
#define QELTCP_JSON_OUTPUT_H

#include <string>

#include "report.h"

namespace qeltcp {

// Raised when a member changes its meaning or goes; new members may come
// within a version.
inline constexpr int kSchemaVersion = 1;

std::string jsonCall(const CallReport& report);
std::string jsonEnding(const Ending& end);
std::string jsonShow(const ShowReport& report);
std::string jsonSetup(const SetupReport& report);
std::string jsonApply(const ApplyReport& report);

std::string jsonList(const ListReport& report);

std::string jsonDoctor(const DoctorReport& report);

std::string jsonRecover(const RecoverReport& report);

std::string jsonReserve(const ReserveReport& report);

}  // namespace qeltcp

#endif
