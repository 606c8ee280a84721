// Runs programs as real processes and collects what they leave: exit
// status or signal, standard output and standard error.
#ifndef QELTEST_COMMAND_RUNNER_H
#define QELTEST_COMMAND_RUNNER_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qeltest {

struct Outcome {
    int exitCode = -1;  // -1 unless the process exited
    int signal = 0;     // the signal that ended it, if one did
    bool timedOut = false;
    // The largest resident size of the process, or of a descendant that
    // it waited for, in KiB.
    long maxResidentKiB = 0;
    std::string out;
    std::string err;
};
std::ostream& operator<<(std::ostream& os, const Outcome& outcome);

struct Command {
    Command(std::vector<std::string> args) : argv(std::move(args)) {}  // NOLINT: a command is its argv

    std::vector<std::string> argv;  // argv[0] is looked up on PATH
    // The whole environment; the test program's own when not given.
    std::optional<std::vector<std::string>> env;
    // Runs in the child just before exec (identity, descriptors, umask).
    std::function<void()> inChild;
};

// A started process; finish() waits for it, killing it after the timeout.
class Running {
public:
    explicit Running(const Command& command);
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running();
    Outcome finish(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

Outcome run(const Command& command, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// "strace -f -qq -o /dev/null OPTIONS... ARGV...": the command under fault
// injection (a later -o in OPTIONS wins). strace ends as its command did,
// by the same signal too. Without followForks, only the command itself is
// traced (no -f), not the processes it starts.
std::vector<std::string> underStrace(const std::vector<std::string>& options, const std::vector<std::string>& argv,
                                     bool followForks = true);

}  // namespace qeltest

#endif
