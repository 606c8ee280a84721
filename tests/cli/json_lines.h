// The JSON that qeltcp prints, in pieces for the tests' transcripts: the
// start of a call object, and a whole result object for a command whose
// ending adds nothing to its calls.
#ifndef QELTEST_JSON_LINES_H
#define QELTEST_JSON_LINES_H

#include <string>

namespace qeltest {

inline const std::string kCallStart = R"({"schemaVersion":1,"type":"call",)";

// `attempts` is an editing command's count (0 for the others, which have none).
inline std::string plainResult(const std::string& command, const std::string& status, int exitStatus,
                               bool changed = false, int attempts = 0) {
    return R"({"schemaVersion":1,"type":"result","command":")" + command + R"(","status":")" + status +
           R"(","exitStatus":)" + std::to_string(exitStatus) + R"(,"changed":)" + (changed ? "true" : "false") +
           R"(,"dryRun":false,"message":null)" +
           (attempts > 0 ? R"(,"attempts":)" + std::to_string(attempts) : std::string()) + R"(,"notices":[]})" + "\n";
}

}  // namespace qeltest

#endif
