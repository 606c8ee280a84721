// qeltcp setups at the same moment, as real processes on one machine: two
// and eight setups of different instances all end registered, each on a
// port of its own, whether the edit lock keeps them apart or a file in its
// way makes them race (then the copy command's conflicts are tried again);
// a lock that cannot be had is done without.
// And the case no conflict shows: another program installs a line for the
// port after qeltcp's checks and before the plug-in reads the file; the
// check after the install finds the two names on one port: setup takes its
// line back and starts again, add refuses; when every attempt loses so,
// setup ends as one to try again, each attempt's line commented out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "edit_lock.h"
#include "process_runner.h"
#include "sandbox_env.h"
#include "update_check.h"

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
        runs.push_back(std::make_unique<Running>(qeltcpCommand({"--json", "setup", "dbp" + std::to_string(i)})));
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
            << instances.at(instance).second << " twice in\n"
            << text;
        // The database answers the name with the line's port.
        const Finished shown = runQeltcp({"query", "--service", instances.at(instance).first});
        EXPECT_NE(shown.out.find("  port: " + instances.at(instance).second.substr(0, 5)), std::string::npos)
            << shown.out;
        const std::string& out = finished[static_cast<std::size_t>(i)].out;
        EXPECT_EQ(out.find("going on without the lock") != std::string::npos, GetParam().lockInTheWay) << out;
    }
    if (!GetParam().lockInTheWay) {
        EXPECT_EQ(services::tempCopies(), std::vector<std::string>{});
    }
    // Without the lock, runs that read the file at the same moment make
    // backups that cannot be told apart, and such a twin may stay; but no
    // run's edit does: what stays is an earlier state of the file, one whose
    // every line the final file keeps (a setup that lost its port may have
    // commented its line out since).
    for (const std::string& copy : services::tempCopies()) {
        EXPECT_TRUE(qelcacpy::isSafeUpdate(readFile(copy), text)) << copy << " holds an edit:\n"
                                                                  << readFile(copy) << "final file:\n"
                                                                  << text;
    }
    services::removeTempCopies();
    unlink("/tmp/qeltcp.lock");
}

INSTANTIATE_TEST_SUITE_P(, CliRaceTest, testing::ValuesIn(kCrowds), ByTitle());

// An edit lock that cannot be taken: the run goes on without it, says so,
// and makes its edit all the same.
TEST_F(EditFixture, WithoutTheEditLockTheEditGoesOnAndSaysSo) {
    const std::vector<std::string> traced =
        underStrace({"-e", "inject=flock:error=ENOLCK:when=1"},
                    {qeltcpPath(), "add", "db3", "qelcdb3", "50003", "--no-comment"}, false);
    const Finished run = runProgram(traced[0], {traced.begin() + 1, traced.end()}, {});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(unwrapped(run.out).find("going on without the lock /tmp/qeltcp.lock that keeps qeltcp runs on "
                                      "this machine apart: it cannot be locked (No locks available)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFile("/etc/services"), std::string(kServices) + "qelcdb3         50003/tcp\n");
}

// A holder that keeps the edit lock past the deadline: the lock is done
// without, and the notice says for how long it was waited for.
TEST_F(EditFixture, AnEditLockHeldPastItsDeadlineIsDoneWithout) {
    const std::string path = qeltcp::editLockFiles().fallback;  // this sandbox's
    unlink(path.c_str());
    const int holder = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const qeltcp::EditLock lock(std::chrono::seconds(1));
    close(holder);
    EXPECT_FALSE(lock.held());
    ASSERT_EQ(lock.faults().size(), 1u);
    EXPECT_NE(lock.faults()[0].text.find("another program has held it for 1 s"), std::string::npos)
        << lock.faults()[0].text;
    unlink(path.c_str());
}

// The trace library appends one line a call to QEL_TRACE_FILE. When the
// edit's entry trace is in the file, after qeltcp's own read and guard
// rails and before the plug-in reads the file, "another program" installs
// a line of its own for the port the edit is about to take; strace holds
// the run there for a while.
class Intruder {
public:
    // `entry`: the edit's entry trace is the file's line of that number.
    Intruder(std::string trace, std::size_t entry) : trace_(std::move(trace)), entry_(entry) {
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
            if (static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) >= entry_) {
                writeEtcFile("services", readFile("/etc/services") + "intruder 50000/tcp\n");
                came_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string trace_;
    std::size_t entry_;
    std::atomic<bool> done_{false};
    std::atomic<bool> came_{false};
    std::thread watcher_;
};

struct Intrusion {
    const char* title;
    std::vector<std::string> args;
    // The line of the edit's entry trace, whose write strace holds: after
    // those of caProIfTcpInit, and for setup of gen and verify.
    std::size_t entry;
    int status;
    std::vector<std::string> said;  // in standard output, as one line
    std::string after;              // /etc/services
};

const Intrusion kIntrusions[] = {
    // The check after the install finds the two names on one port: setup
    // takes its line back and starts again.
    {"setup starts again",
     {"setup", "db3"},
     7,
     0,
     {"port 50000 went to intruder (line 5, \"intruder 50000/tcp\") while this setup ran; qelcdb3's line "
      "is commented out again",
      "setup db3: done"},
     std::string(kServices) + "intruder 50000/tcp\n"
                              "#qelcdb3         50000/tcp   # Connection port for QEL instance db3\n"
                              "qelcdb3         50002/tcp   # Connection port for QEL instance db3\n"},
    // An add of a port asked for says so and leaves its line for the
    // administrator to move.
    {"add refuses",
     {"add", "db3", "qelcdb3", "50000"},
     3,
     1,
     {"port 50000 is intruder's as well, at line 5, \"intruder 50000/tcp\", which another program added "
      "while this add ran; the services database gives the port to intruder. Move qelcdb3 to a free "
      "port: qeltcp change qelcdb3 50000 qelcdb3 NEW_PORT"},
     std::string(kServices) + "intruder 50000/tcp\n"
                              "qelcdb3         50000/tcp   # Connection port for QEL instance db3\n"},
    {"change refuses",
     {"change", "qelcdb1", "50001", "qelcdb1", "50000"},
     3,
     1,
     {"port 50000 is intruder's as well, at line 5, \"intruder 50000/tcp\", which another program added "
      "while this change ran; the services database gives the port to intruder. Move qelcdb1 on to a "
      "free port: qeltcp change qelcdb1 50000 qelcdb1 NEW_PORT"},
     "# fixture\nssh\t\t22/tcp\n#qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
     "qelcdb1\t\t50001/udp\nintruder 50000/tcp\n"
     "qelcdb1         50000/tcp   # Connection port for QEL instance db1\n"},
};

class IntruderTest : public EditFixture, public testing::WithParamInterface<Intrusion> {};

TEST_P(IntruderTest, AnotherProgramTakingThePortBeforeThePluginReadsIsCaught) {
    const Intrusion& c = GetParam();
    constexpr const char* kTrace = "/tmp/trace.log";
    auto intruder = std::make_unique<Intruder>(kTrace, c.entry);
    std::vector<std::string> command = {qeltcpPath()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const std::vector<std::string> traced = underStrace(
        {"-P", kTrace, "-e", "trace=write", "-e", "inject=write:delay_exit=1000000:when=" + std::to_string(c.entry)},
        command);
    const Finished run = runProgram(traced[0], {traced.begin() + 1, traced.end()},
                                    {"QEL_TRACE_FLAGS=0x403", std::string("QEL_TRACE_FILE=") + kTrace});
    const bool came = intruder->came();
    intruder.reset();
    ASSERT_TRUE(came) << run.out << run.err;
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string out = unwrapped(run.out);
    for (const std::string& said : c.said) EXPECT_NE(out.find(said), std::string::npos) << run.out;
    EXPECT_EQ(readFile("/etc/services"), c.after);
}

INSTANTIATE_TEST_SUITE_P(, IntruderTest, testing::ValuesIn(kIntrusions), ByTitle());

}  // namespace

namespace {

// The ports that the attempts of a setup of db3 propose, each the lowest
// that neither the fixture (qelcdb1 holds 50001) nor an attempt before it
// took.
int attemptPort(int attempt) { return attempt == 0 ? 50000 : 50001 + attempt; }

// Another program that takes, at every attempt of a setup, the port that
// the attempt proposed: at the trace of each add's entry (strace holds the
// setup there) it installs a line of its own for that port.
class EveryAttemptIntruder {
public:
    explicit EveryAttemptIntruder(std::string trace) : trace_(std::move(trace)) {
        writeFile(trace_, "");
        watcher_ = std::thread([this] { watch(); });
    }
    ~EveryAttemptIntruder() {
        done_ = true;
        watcher_.join();
    }
    int intrusions() const { return intrusions_; }

private:
    void watch() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done_ && std::chrono::steady_clock::now() < deadline) {
            const std::string lines = readFile(trace_);
            int adds = 0;
            for (std::size_t at = lines.find("caProIfTcpAdd"); at != std::string::npos;
                 at = lines.find("caProIfTcpAdd", at + 1)) {
                if (lines.compare(lines.find(' ', lines.find(' ', at) + 1) + 1, 5, "entry") == 0) ++adds;
            }
            if (adds > intrusions_) {
                const int port = attemptPort(intrusions_);
                writeEtcFile("services", readFile("/etc/services") + "intruder" + std::to_string(intrusions_) + " " +
                                             std::to_string(port) + "/tcp\n");
                ++intrusions_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string trace_;
    std::atomic<bool> done_{false};
    std::atomic<int> intrusions_{0};
    std::thread watcher_;
};

TEST_F(EditFixture, ASetupWhoseAttemptsAllLoseTheRaceEndsAsOneToTryAgain) {
    constexpr const char* kTrace = "/tmp/trace.log";
    auto intruder = std::make_unique<EveryAttemptIntruder>(kTrace);
    // The trace of the calls only is held, each write for a while.
    const std::vector<std::string> traced =
        underStrace({"-P", kTrace, "-e", "trace=write", "-e", "inject=write:delay_exit=100000"},
                    {qeltcpPath(), "--json", "setup", "db3"});
    const Finished run = runProgram(traced[0], {traced.begin() + 1, traced.end()},
                                    {"QEL_TRACE_FLAGS=0x403", std::string("QEL_TRACE_FILE=") + kTrace});
    const int intrusions = intruder->intrusions();
    intruder.reset();
    EXPECT_EQ(intrusions, 10) << run.out << run.err;
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_NE(run.out.find(R"("type":"result","command":"setup","status":"retry","exitStatus":3,)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("attempts":10,)"), std::string::npos) << run.out;
    // Each attempt left its own line, commented out, and nothing else.
    const std::string after = readFile("/etc/services");
    std::string expected = kServices;
    for (int i = 0; i < 10; ++i) {
        const std::string port = std::to_string(attemptPort(i));
        expected += "intruder" + std::to_string(i) + " " + port + "/tcp\n" + "#qelcdb3         " + port +
                    "/tcp   # Connection port for QEL instance db3\n";
    }
    EXPECT_EQ(after, expected);
}

}  // namespace
