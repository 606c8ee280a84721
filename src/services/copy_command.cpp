// runCopyCommand: the command line "qelcacpy", the access token and the
// copy's path, run by `system`. The token is wiped from memory once the
// command has ended.
#include "services/copy_command.h"

#include <string.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "build_config.h"
#include "common/shell_status.h"
#include "interface/result_codes.h"
#include "services/access_token.h"
#include "services/svce_record.h"

namespace caproiftcp {
namespace {

// "qelcacpy" found on PATH, unless the build names another command or an
// absolute path.
constexpr const char* kCopyCommand = CAPROIFTCP_COPY_COMMAND;

}  // namespace

int32_t commandStatus(int systemResult) {
    if (systemResult == -1) return kWriterShellFailed;
    // A command ended by a signal has no exit status and installed nothing.
    if (WIFSIGNALED(systemResult)) return kWriterCommandKilled;
    const int status = (systemResult & 0xFF00) >> 8;
    // The shell that `system` starts reports a command that a signal ended
    // by an exit status of its own.
    return isShellSignalReport(status) ? kWriterCommandKilled : status;
}

int32_t runCopyCommand(const char* copyPath) {
    char token[kTokenBufferSize];
    if (!fetchAccessToken(token)) return kWriterNoAccessToken;
    char command[kPathBufferSize] = {};
    std::snprintf(command, sizeof command, "%s %s %s", kCopyCommand, token, copyPath);
    explicit_bzero(token, sizeof token);
    const int result = std::system(command);
    explicit_bzero(command, sizeof command);
    return commandStatus(result);
}

}  // namespace caproiftcp
