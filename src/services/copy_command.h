// Running the copy command "qelcacpy TOKEN PATH" through the shell.
#ifndef CAPROIFTCP_COPY_COMMAND_H
#define CAPROIFTCP_COPY_COMMAND_H

#include <cstdint>

namespace caproiftcp {

// Has the copy command install the copy at `copyPath` and waits for it. The
// command's exit status, or kWriterNoAccessToken (no command was run),
// kWriterCommandKilled or kWriterShellFailed.
int32_t runCopyCommand(const char* copyPath);

// What a `system` result means: the exit status, kWriterCommandKilled for
// an end by a signal (the shell's or, as the shell reports it, the
// command's), kWriterShellFailed when no shell ran.
int32_t commandStatus(int systemResult);

}  // namespace caproiftcp

#endif
