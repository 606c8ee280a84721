// qeltcp doctor's checks of the installation (check.h), by part.
#ifndef QELTCP_DOCTOR_H
#define QELTCP_DOCTOR_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "user_names.h"

namespace qeltcp {

// Every check, in the order they are shown. `pluginOption` is --plugin as
// given (empty: the plug-in is chosen as an edit chooses it).
std::vector<Check> runChecks(const std::string& pluginOption);

// The checks of each part.
void checkPlugin(const std::string& pluginOption, std::vector<Check>& checks);
void checkToken(std::vector<Check>& checks);
void checkCopyCommand(std::vector<Check>& checks);
void checkServicesFile(std::vector<Check>& checks);
void checkLostLines(std::vector<Check>& checks);
void checkServicesUpgrade(std::vector<Check>& checks);
void checkCacheDaemon(std::vector<Check>& checks);
void checkCopies(std::vector<Check>& checks);
void checkEphemeralPorts(std::vector<Check>& checks);
void checkReservedPorts(std::vector<Check>& checks);
void checkEditLock(std::vector<Check>& checks);

// Shared by the checks: modes as octal (and, from user_names.h, users and
// groups by name).
std::string modeText(mode_t mode);
// The ports of the live instance lines of /etc/services; none when it
// cannot be read (services-readable says so).
std::vector<uint32_t> instancePorts();
// The user qeltcp runs as, by name.
std::string thisUser();
// What a fault costs, as the texts name it: " (result N)" for the plug-in's
// result, " (status N)" for the copy command's exit status.
std::string resultNote(int result);
std::string statusNote(int status);

}  // namespace qeltcp

#endif
