#include "copy_command.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "sandbox_env.h"

namespace qeltest {
namespace {

// Cleared both before and after a test, so that an exit status or signal asked for in one cannot
// reach the next; a variable that a new setter writes belongs here too.
constexpr const char* kVariables[] = {"QELTEST_COPY_STATUS", "QELTEST_COPY_SIGNAL", "QELTEST_COPY_SHELL_SIGNAL",
                                      "QELTEST_COPY_INSTALL", "QELTEST_COPY_REMOVE"};

std::string captured(const char* name) { return readFile(std::string(FakeCopyCommand::kCaptureDir) + "/" + name); }

}  // namespace

std::string FakeCopyCommand::directory() { return std::string(QELTEST_SOURCE_DIR) + "/tests/support/copy_command"; }

FakeCopyCommand::FakeCopyCommand() {
    const char* path = std::getenv("PATH");
    // When PATH was unset, this default takes its place for good: the destructor sets it and does
    // not unset PATH again.
    savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", (directory() + ":" + savedPath_).c_str(), 1);
    setenv("QEL_COPY_ACCESS_TOKEN", kToken, 1);
    for (const char* name : kVariables) unsetenv(name);
    std::filesystem::remove_all(kCaptureDir);
    std::filesystem::create_directories(kCaptureDir);
    setenv("QELTEST_COPY_CAPTURE", kCaptureDir, 1);
}

FakeCopyCommand::~FakeCopyCommand() {
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("QEL_COPY_ACCESS_TOKEN");
    unsetenv("QELTEST_COPY_CAPTURE");
    for (const char* name : kVariables) unsetenv(name);
}

void FakeCopyCommand::exitWith(int status) { setenv("QELTEST_COPY_STATUS", std::to_string(status).c_str(), 1); }
void FakeCopyCommand::killWith(const char* signalName) { setenv("QELTEST_COPY_SIGNAL", signalName, 1); }
void FakeCopyCommand::killShellWith(const char* signalName) { setenv("QELTEST_COPY_SHELL_SIGNAL", signalName, 1); }
void FakeCopyCommand::installs() { setenv("QELTEST_COPY_INSTALL", "1", 1); }
void FakeCopyCommand::removes(const std::string& path) { setenv("QELTEST_COPY_REMOVE", path.c_str(), 1); }

std::vector<std::string> FakeCopyCommand::argv() const {
    std::vector<std::string> args;
    std::istringstream lines(captured("argv"));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    return args;
}

std::string FakeCopyCommand::copy() const { return captured("copy"); }

std::string FakeCopyCommand::mode() const {
    const std::string text = captured("mode");
    // Without a line end, find gives npos and the whole text is kept; an empty capture stays
    // empty.
    return text.substr(0, text.find('\n'));
}

int FakeCopyCommand::runs() const {
    std::istringstream lines(captured("runs"));
    int count = 0;
    // Only lines that are exactly "--" count, one for each run, so a capture with two of them
    // gives 2 whatever else it holds.
    for (std::string line; std::getline(lines, line);) count += line == "--" ? 1 : 0;
    return count;
}

}  // namespace qeltest
