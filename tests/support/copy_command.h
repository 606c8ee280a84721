// The tests' own copy command (copy_command/qelcacpy beside this file), set
// up for one test: while a FakeCopyCommand lives, its directory comes first
// on PATH, QEL_COPY_ACCESS_TOKEN holds kToken, and every run is captured in
// a directory under /tmp. By default it exits with 0 and changes nothing.
//
//     FakeCopyCommand command;
//     command.exitWith(16);
//     ... caProIfTcpWriteFile(...) ...
//     EXPECT_EQ(command.argv(), (std::vector<std::string>{kToken, "/tmp/services.1"}));
//     EXPECT_EQ(command.copy(), "...");
//
// Only one may live at a time. The variables it sets are unset again (PATH
// restored) when it goes.
#ifndef QELTEST_COPY_COMMAND_H
#define QELTEST_COPY_COMMAND_H

#include <string>
#include <vector>

namespace qeltest {

class FakeCopyCommand {
public:
    static constexpr const char* kToken = "QelTest0Token123";
    static constexpr const char* kCaptureDir = "/tmp/qeltest-copy-command";

    FakeCopyCommand();
    ~FakeCopyCommand();
    FakeCopyCommand(const FakeCopyCommand&) = delete;
    FakeCopyCommand& operator=(const FakeCopyCommand&) = delete;

    void exitWith(int status);
    void killWith(const char* signalName);       // "TERM", "KILL"
    void killShellWith(const char* signalName);  // the shell that runs it too
    void installs();                             // copies the copy over /etc/services
    void removes(const std::string& path);       // before it exits

    // The last run: its arguments (without the program name), the copy's
    // bytes and its permission bits ("644"); empty before any run.
    std::vector<std::string> argv() const;
    std::string copy() const;
    std::string mode() const;
    int runs() const;

    // The command's directory, for a PATH of a test's own.
    static std::string directory();

private:
    std::string savedPath_;
};

}  // namespace qeltest

#endif
