// Every wait has a deadline: for the installers' lock, when another
// installer holds it, and for the cache daemon's command. No installer
// holds the lock while it writes its report, which may go to a pipe that
// nobody reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "copy_fixture.h"
#include "fake_cache_daemon.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;
using Clock = std::chrono::steady_clock;

namespace {

// Whether process pid is blocked in a write to its descriptor fd.
bool blockedWritingTo(pid_t pid, int fd) {
    std::istringstream syscall(readFile("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    std::string firstArgument;
    syscall >> number >> firstArgument;
    // write is 1 on x86-64 and 4 on i386.
    return (number == 1 || number == 4) && firstArgument == "0x" + std::to_string(fd);
}

// A pipe whose buffer is full: a write to it blocks until someone reads.
struct FullPipe {
    int ends[2] = {-1, -1};
    FullPipe() {
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string filler(4096, 'f');
        while (write(ends[1], filler.data(), filler.size()) > 0) {
        }
        fcntl(ends[1], F_SETFL, 0);
    }
    ~FullPipe() {
        for (int fd : ends) {
            if (fd >= 0) close(fd);
        }
    }
    // All that comes until the last writer has gone.
    std::string drain() {
        close(ends[1]);
        ends[1] = -1;
        std::string text;
        char buffer[65536];
        ssize_t n;
        while ((n = read(ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
};

// An installer whose report goes to a pipe that nobody reads blocks for as
// long as nobody does, ignoring SIGTERM; every other installer must still
// get through.
TEST_F(CopyCommandTest, TheLockIsReleasedBeforeTheReportIsWritten) {
    FullPipe report;
    Command stuck(commandLine(writeCopy(1, "a 1/tcp\n")));  // a conflict: it has a reason to give
    const int reportEnd = report.ends[1];
    stuck.inChild = [reportEnd] { dup2(reportEnd, STDERR_FILENO); };
    Running stuckInstaller(stuck);
    ASSERT_TRUE(waitFor([&] { return blockedWritingTo(stuckInstaller.pid(), STDERR_FILENO); }));

    const std::string copy = baseWithLine("new 1/tcp");
    const Outcome outcome = run({commandLine(writeCopy(2, copy))}, std::chrono::seconds(30));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);

    const std::string reported = report.drain();
    const Outcome stuckOutcome = stuckInstaller.finish();
    EXPECT_EQ(stuckOutcome.exitCode, kCopyConflict) << stuckOutcome;
    EXPECT_NE(reported.find("qelcacpy: /etc/services has changed since the copy was taken"), std::string::npos);
}

// Whatever the caller leaves blocked: an installer started with SIGALRM
// blocked (the mask survives exec) gives up at the same deadline. Both wait
// at once, so that the test waits the deadline once.
TEST_F(CopyCommandTest, WaitingForTheLockHasADeadline) {
    HeldLock lock;
    const auto start = Clock::now();
    Running plain(Command(commandLine(writeCopy(1, baseWithLine("new 1/tcp")))));
    Command alarmBlocked(commandLine(writeCopy(2, baseWithLine("new 2/tcp"))));
    alarmBlocked.inChild = [] {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        sigprocmask(SIG_BLOCK, &alarm, nullptr);
    };
    Running blocked(alarmBlocked);
    for (Running* installer : {&plain, &blocked}) {
        const Outcome outcome = installer->finish(std::chrono::seconds(40));
        EXPECT_FALSE(outcome.timedOut) << "still waiting after 40 seconds";
        EXPECT_EQ(outcome.exitCode, kCopyBusy) << outcome;
        expectReason(outcome, "another installation has held /etc/services.lock for 10 seconds");
        expectReason(outcome, "try again later");
    }
    const auto waited = Clock::now() - start;
    EXPECT_GT(waited, std::chrono::seconds(1)) << "they gave up without waiting";
    expectUntouched();
}

class CacheFlushDeadlineTest : public CopyCommandTest {
protected:
    void SetUp() override {
        CopyCommandTest::SetUp();
        ASSERT_EQ(daemon_.error(), "") << "the fake cache daemon could not be set up";
    }
    FakeCacheDaemon daemon_;
};

// The file is installed by then: a cache daemon's command that never ends
// costs a warning and a few seconds, never the install. The warning alone
// says that the command was started and did not end; on a loaded machine
// it may not have got as far as its record by then.
TEST_F(CacheFlushDeadlineTest, AFlushThatNeverEndsIsCutShort) {
    daemon_.hang();
    const std::string copy = baseWithLine("new 1/tcp");
    const Outcome outcome = run({commandLine(writeCopy(1, copy))}, std::chrono::seconds(30));
    EXPECT_TRUE(daemon_.runningCommands().empty()) << "the helper still runs";
    EXPECT_FALSE(outcome.timedOut) << "still waiting for the helper after 30 seconds";
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    expectReason(outcome, "installed, but /usr/local/sbin/nscd -i services did not end within");
    EXPECT_EQ(readFile(kServices), copy);
}

}  // namespace
