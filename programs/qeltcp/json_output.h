// Reports as JSON: one object a line, one per plug-in call, and one for
// show and for the end of setup. docs/cli.md describes the members.
#ifndef QELTCP_JSON_OUTPUT_H
#define QELTCP_JSON_OUTPUT_H

#include <string>

#include "report.h"

namespace qeltcp {

std::string jsonCall(const CallReport& report);
std::string jsonShow(const ShowReport& report);
std::string jsonSetup(const SetupReport& report);

}  // namespace qeltcp

#endif
