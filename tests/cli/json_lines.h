// The JSON that qeltcp prints, in pieces for the tests' transcripts: the
// start of a call object, and a whole result object for a command whose
// ending adds nothing to its calls.
#ifndef QELTEST_JSON_LINES_H
#define QELTEST_JSON_LINES_H

#include <string>

namespace qeltest {

inline const std::string kCallStart = R"({"schemaVersion":1,"type":"call",)";

inline std::string plainResult(const std::string& command, const std::string& status, int exitStatus,
                               bool changed = false, bool dryRun = false) {
    return R"({"schemaVersion":1,"type":"result","command":")" + command + R"(","status":")" +
           status + R"(","exitStatus":)" + std::to_string(exitStatus) + R"(,"changed":)" +
           (changed ? "true" : "false") + R"(,"dryRun":)" + (dryRun ? "true" : "false") +
           R"(,"message":null,"notices":[]})" + "\n";
}

}  // namespace qeltest

#endif
