// runCopyCommand: the command line "qelcacpy", the access token and the
// copy's path, run by `system`. The token is wiped from memory once the
// command has ended.
#include "services/copy_command.h"

#include <string.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "build_config.h"
#include "common/copy_names.h"
#include "common/shell_status.h"
#include "interface/result_codes.h"
#include "services/access_token.h"
#include "services/svce_record.h"

namespace caproiftcp {
namespace {

// "qelcacpy" found on PATH, unless the build names another command or an
// absolute path.
constexpr const char kCopyCommand[] = CAPROIFTCP_COPY_COMMAND;

// The command line always fits: the command, the token and the longest
// copy name, with their blanks and the end.
static_assert(sizeof kCopyCommand + kTokenBufferSize + sizeof CAPROIFTCP_COPY_PREFIX CAPROIFTCP_COPY_LAST <=
                  kPathBufferSize,
              "the copy command's name leaves room for its command line");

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
    (void)std::snprintf(command, sizeof command, "%s %s %s", kCopyCommand, token, copyPath);
    explicit_bzero(token, sizeof token);
    // The command line is the copy command's interface. Nothing from outside
    // reaches the shell: the token is letters and digits, the path one of
    // the plug-in's own copy names, the command fixed by the build.
    const int result = std::system(command);  // NOLINT(cert-env33-c)
    explicit_bzero(command, sizeof command);
    return commandStatus(result);
}

}  // namespace caproiftcp
