// Runs a built program as a separate process (through command_runner.h),
// with a small fixed environment and standard input from /dev/null, and
// collects its exit status and its output.
#ifndef QELTEST_PROCESS_RUNNER_H
#define QELTEST_PROCESS_RUNNER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "command_runner.h"

namespace qeltest {

struct Finished {
    int status;  // exit status, or 128 + signal (SIGKILL after a minute's hang)
    std::string out;
    std::string err;
};

// The program gets PATH (this build's bin/ first), LC_ALL=C, the
// sanitizers' settings if any, and `env` ("NAME=value") on top, each
// replacing a base variable of the same name.
Finished runProgram(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {});

// The same as the user `uid` (and its group of the same number), with the
// further groups `groups`, which only root can do.
Finished runProgramAs(unsigned uid, const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, const std::vector<gid_t>& groups = {});

// This build's qeltcp.
Finished runQeltcp(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// The same, to start with Running (command_runner.h) beside others, and
// what it left once finished.
Command qeltcpCommand(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
Command programCommand(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});
Finished finishedOf(const Outcome& outcome);

std::string binDir();
std::string qeltcpPath();

}  // namespace qeltest

#endif
