// qeltcp setups at the same moment, as real processes on one machine: two
// and eight setups of different instances all end registered, each on a
// port of its own, whether the edit lock keeps them apart or a file in its
// way makes them race (then the copy command's conflicts are tried again).
// And the case no conflict shows: another program installs a line for the
// proposed port after the proposal and before the plug-in reads the file;
// the check after the install finds the two names on one port, and setup
// takes its line back and starts again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "command_runner.h"
#include "process_runner.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

struct Crowd {
    const char* title;
    int setups;
    bool lockInTheWay;
};
using qeltest::cases::operator<<;

const Crowd kCrowds[] = {
    {"two with the lock", 2, false},
    {"eight with the lock", 8, false},
    {"two racing", 2, true},
    {"eight racing", 8, true},
};

class CliRaceTest : public EditFixture, public testing::WithParamInterface<Crowd> {};

// The live instance lines of the file: instance -> (name, port).
std::map<std::string, std::pair<std::string, std::string>> liveInstances(const std::string& text) {
    std::map<std::string, std::pair<std::string, std::string>> found;
    const std::string comment = "# Connection port for QEL instance ";
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t at = line.find(comment);
        if (line.empty() || line[0] == '#' || at == std::string::npos) continue;
        const std::string instance = line.substr(at + comment.size());
        const std::size_t blank = line.find(' ');
        const std::size_t port = line.find_first_not_of(' ', blank);
        const std::string proto = line.substr(port, line.find(' ', port) - port);
        EXPECT_EQ(found.count(instance), 0u) << "two live lines for " << instance << " in\n" << text;
        found[instance] = {line.substr(0, blank), proto};
    }
    return found;
}

TEST_P(CliRaceTest, SetupsAtTheSameMomentAllEndRegisteredOnPortsOfTheirOwn) {
    unlink("/tmp/qeltcp.lock");
    if (GetParam().lockInTheWay) {
        // A FIFO where the lock file goes: every run goes on without it.
        ASSERT_EQ(mkfifo("/tmp/qeltcp.lock", 0644), 0);
    }
    std::vector<std::unique_ptr<Running>> runs;
    for (int i = 0; i < GetParam().setups; ++i) {
        runs.push_back(std::make_unique<Running>(
            qeltcpCommand({"--json", "setup", "dbp" + std::to_string(i)})));
    }
    std::vector<Finished> finished;
    for (const auto& run : runs) finished.push_back(finishedOf(run->finish()));

    const std::string text = readFile("/etc/services");
    const auto instances = liveInstances(text);
    std::set<std::string> ports = {"50001/tcp"};  // qelcdb1's
    for (int i = 0; i < GetParam().setups; ++i) {
        const std::string instance = "dbp" + std::to_string(i);
        SCOPED_TRACE(instance);
        EXPECT_EQ(finished[static_cast<std::size_t>(i)].status, 0)
            << finished[static_cast<std::size_t>(i)].out << finished[static_cast<std::size_t>(i)].err;
        ASSERT_EQ(instances.count(instance), 1u) << text;
        EXPECT_TRUE(ports.insert(instances.at(instance).second).second)
            << instances.at(instance).second << " twice in\n" << text;
        // The database answers the name with the line's port.
        const Finished shown = runQeltcp({"query", "--service", instances.at(instance).first});
        EXPECT_NE(shown.out.find("  port: " + instances.at(instance).second.substr(0, 5)),
                  std::string::npos)
            << shown.out;
        const std::string& out = finished[static_cast<std::size_t>(i)].out;
        EXPECT_EQ(out.find("going on without the lock") != std::string::npos, GetParam().lockInTheWay)
            << out;
    }
    if (!GetParam().lockInTheWay) {
        EXPECT_EQ(services::tempCopies(), std::vector<std::string>{});
    }
    // Without the lock, runs that read the file at the same moment make
    // backups that cannot be told apart, and such a twin may stay; but no
    // run's edit does: what stays is an earlier state of the file.
    for (const std::string& copy : services::tempCopies()) {
        EXPECT_EQ(text.rfind(readFile(copy), 0), 0u) << copy << " holds an edit:\n" << readFile(copy);
    }
    services::removeTempCopies();
    unlink("/tmp/qeltcp.lock");
}

INSTANTIATE_TEST_SUITE_P(, CliRaceTest, testing::ValuesIn(kCrowds), ByTitle());

// The trace library appends one line a call to QEL_TRACE_FILE, opening it
// each time. The seventh open is the add's entry trace (after those of
// caProIfTcpInit, gen and verify), which comes before the plug-in reads the
// file; strace holds it for a while. When verify's exit is in the file,
// "another program" installs a line of its own for the port just proposed.
class Intruder {
public:
    explicit Intruder(std::string trace) : trace_(std::move(trace)) {
        writeFile(trace_, "");
        watcher_ = std::thread([this] { watch(); });
    }
    ~Intruder() {
        done_ = true;
        watcher_.join();
    }
    bool came() const { return came_; }

private:
    void watch() {
        while (!done_) {
            const std::string lines = readFile(trace_);
            if (lines.find("caProIfTcpVerify 0x1b4000c9 exit") != std::string::npos) {
                writeEtcFile("services", readFile("/etc/services") + "intruder 50000/tcp\n");
                came_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string trace_;
    std::atomic<bool> done_{false};
    std::atomic<bool> came_{false};
    std::thread watcher_;
};

TEST_F(EditFixture, AnotherProgramTakingTheProposedPortBeforeTheReadIsCaught) {
    constexpr const char* kTrace = "/tmp/trace.log";
    auto intruder = std::make_unique<Intruder>(kTrace);
    const std::vector<std::string> traced =
        underStrace({"-P", kTrace, "-e", "trace=openat,open",
                     "-e", "inject=openat,open:delay_enter=1000000:when=7"},
                    {qeltcpPath(), "setup", "db3"});
    const Finished run = runProgram(traced[0], {traced.begin() + 1, traced.end()},
                                    {"QEL_TRACE_FLAGS=0x403", std::string("QEL_TRACE_FILE=") + kTrace});
    const bool came = intruder->came();
    intruder.reset();
    ASSERT_TRUE(came) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::string out = run.out;  // as one line, whatever the wrapping
    for (char& c : out) c = c == '\n' ? ' ' : c;
    EXPECT_NE(out.find("port 50000 went to intruder (line 5, \"intruder 50000/tcp\") while this "
                       "setup ran; qelcdb3's line is commented out again"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFile("/etc/services"),
              std::string(kServices) +
                  "intruder 50000/tcp\n"
                  "#qelcdb3         50000/tcp   # Connection port for QEL instance db3\n"
                  "qelcdb3         50002/tcp   # Connection port for QEL instance db3\n");
    EXPECT_NE(run.out.find("setup db3: done\n"), std::string::npos) << run.out;
}

}  // namespace
