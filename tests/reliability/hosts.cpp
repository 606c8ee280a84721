// edit_host processes and their reports.
#include "hosts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "services/entry_edit.h"

namespace qeltest {

namespace {
// Starts hosts that wait on a shared pipe and turns their printed output into reports. Closing the
// pipe's only write end is the signal: each waiting reader then sees the end of the file, with no
// byte to share out.
constexpr int kStartFd = 3;
}

StartGate::StartGate() {
    // Close-on-exec keeps the write end out of the started hosts; a copy held there would keep the
    // pipe open after open().
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

StartGate::~StartGate() {
    // Releases hosts still waiting when a test ends early.
    open();
    if (fds_[0] >= 0) close(fds_[0]);
}

void StartGate::open() {
    if (fds_[1] >= 0) close(fds_[1]);
    // Makes a second open(), such as the destructor's, do nothing.
    fds_[1] = -1;
}

Command hostCommand(const std::vector<std::string>& args, const StartGate* gate) {
    Command command({QELTEST_EDIT_HOST});
    if (gate != nullptr) {
        command.argv.insert(command.argv.end(), {"--start-fd", std::to_string(kStartFd)});
        const int waitEnd = gate->waitEnd();
        command.inChild = [waitEnd] {
            if (dup2(waitEnd, kStartFd) < 0) _exit(126);
        };
    }
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    return command;
}

AddReport addReport(const Outcome& outcome) {
    AddReport report;
    std::istringstream in(outcome.out);
    std::string word;
    in >> word >> report.result >> word >> report.attempts >> word >> report.conflicts;
    return report;
}

CopyReport copyReport(const Outcome& outcome) {
    CopyReport report;
    std::istringstream in(outcome.out);
    std::string word;
    in >> word >> report.read >> word >> report.backup >> word >> report.write;
    return report;
}

std::string instanceLine(const std::string& service, unsigned port, const std::string& instance) {
    std::string line = service;
    // A name of 15 characters still gets one space before the port; "qelcdb1" gets nine.
    line.resize(16, ' ');
    return line + std::to_string(port) + "/tcp" + caproiftcp::kInstanceComment + instance;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace qeltest
