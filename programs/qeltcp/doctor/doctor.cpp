// Running the checks, and what they share.
#include "doctor.h"

#include <unistd.h>

#include <cstdio>

#include "errors.h"
#include "plugin_loader.h"

namespace qeltcp {

// Gathers the findings of the separate checks into one list, and holds the small text helpers that
// they share. runChecks hands the same vector to each check in turn and the check appends its
// entries, so the order of the calls is the order of the report. A problem becomes an entry with a
// verdict and does not end the run, so one run can show several.
std::string modeText(mode_t mode) {
    char text[8];
    // The mask drops the file type and keeps twelve bits, four octal digits: 0100640 gives "0640"
    // and 0104750 gives "4750".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string thisUser() { return userName(geteuid()); }

std::string resultNote(int result) { return " (result " + std::to_string(result) + ")"; }

std::string statusNote(int status) { return " (status " + std::to_string(status) + ")"; }

void checkPlugin(const std::string& pluginOption, std::vector<Check>& checks) {
    Check check{"plugin", Verdict::kOk, "", ""};
    const std::string path = chosenPluginPath(pluginOption);
    try {
        // A Failure from the load or from require goes to the catch below, so the loop ends at the
        // first problem and its message becomes the text.
        const LoadedPlugin plugin(path);
        for (caproiftcp::text::Operation operation :
             {caproiftcp::text::Operation::kQuery, caproiftcp::text::Operation::kGen,
              caproiftcp::text::Operation::kVerify, caproiftcp::text::Operation::kAdd,
              caproiftcp::text::Operation::kChange, caproiftcp::text::Operation::kDelete}) {
            plugin.require(operation);
        }
        check.text = path + " loads and has all six operations";
    } catch (const Failure& error) {
        check.verdict = Verdict::kFault;
        check.text = error.what();
        check.fix =
            "install the plug-in built with this qeltcp, or name the one to use with "
            "--plugin PATH or QELTCP_PLUGIN";
    }
    checks.push_back(check);
}

std::vector<Check> runChecks(const std::string& pluginOption) {
    std::vector<Check> checks;
    checkPlugin(pluginOption, checks);
    checkToken(checks);
    checkCopyCommand(checks);
    checkServicesFile(checks);
    checkLostLines(checks);
    checkServicesUpgrade(checks);
    checkCacheDaemon(checks);
    checkCopies(checks);
    checkEphemeralPorts(checks);
    checkReservedPorts(checks);
    checkEditLock(checks);
    return checks;
}

}  // namespace qeltcp
