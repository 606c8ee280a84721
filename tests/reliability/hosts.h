// Hosts for the reliability tests: edit_host processes (see edit_host.cpp),
// let go together through a gate, and what they report.
#ifndef QELTEST_HOSTS_H
#define QELTEST_HOSTS_H

#include <string>
#include <vector>

#include "command_runner.h"

namespace qeltest {

// A pipe whose end lets every host waiting on it go at the same moment.
class StartGate {
public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    int waitEnd() const { return fds_[0]; }
    void open();

private:
    int fds_[2];
};

// edit_host with `args`; with a gate, it waits for the gate to open.
Command hostCommand(const std::vector<std::string>& args, const StartGate* gate = nullptr);

// "add": the result and how often the host tried.
struct AddReport {
    int result = -1;
    int attempts = 0;
    int conflicts = 0;
};
AddReport addReport(const Outcome& outcome);

// "copy": the reader's result and backup copy, the writer's result.
struct CopyReport {
    int read = -1;
    std::string backup;
    int write = -1;
};
CopyReport copyReport(const Outcome& outcome);

// The line that the plug-in writes for an instance, with the comment.
std::string instanceLine(const std::string& service, unsigned port, const std::string& instance);

// The lines of a text, without their newlines (a last line without one too).
std::vector<std::string> linesOf(const std::string& text);

}  // namespace qeltest

#endif
