// The name-service cache: flushed after an install through its daemon's
// command, run directly with nothing of the caller's; its absence or its
// failure never turns an install into a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "copy_fixture.h"
#include "fake_cache_daemon.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

class CacheFlushTest : public CopyCommandTest {
protected:
    void SetUp() override {
        CopyCommandTest::SetUp();
        ASSERT_EQ(daemon_.error(), "") << "the fake cache daemon could not be set up";
    }
    FakeCacheDaemon daemon_;
};

// The caller's environment, umask, core limit and descriptors, all of which
// the command must leave behind.
Command hostileCommand(const std::string& path) {
    Command command{{kQelcacpy, kToken, path}};
    command.env =
        std::vector<std::string>{"PATH=/tmp/evil:/usr/bin:/bin", "LC_ALL=de_DE.UTF-8",
                                 "QEL_COPY_ACCESS_TOKEN=Qel0Copy1Token99", "IFS=/", "HOSTALIASES=/tmp/evil/aliases"};
    command.inChild = [] {
        umask(0);
        const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
        const int inherited = open("/dev/null", O_RDONLY);
        dup2(inherited, 7);
    };
    return command;
}

TEST_F(CacheFlushTest, TheDaemonIsAskedWithNothingOfTheCallers) {
    ASSERT_EQ(mkdir("/tmp/evil", 0755), 0);
    writeFile("/tmp/evil/nscd", "#!/bin/sh\ntouch /tmp/evil/ran\n", 0755);
    const std::string path = writeCopy(1, baseWithLine("new 1/tcp"));
    const Outcome outcome = run(hostileCommand(path));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(outcome.out + outcome.err, "");
    EXPECT_FALSE(exists("/tmp/evil/ran"));
    const auto record = daemon_.record();
    ASSERT_TRUE(record.has_value()) << "the daemon's command was not run";
    auto value = [&](const char* key) { return record->count(key) != 0 ? record->at(key) : "(none)"; };
    EXPECT_EQ(value("args"), "-i services");
    EXPECT_EQ(value("env"), "");
    EXPECT_EQ(value("fds"), "0 1 2");
    EXPECT_EQ(value("ids"), "0 0");
    // The command itself, as the daemon's command sees it while it waits.
    EXPECT_EQ(value("parent-core"), "0 0 bytes");
    EXPECT_EQ(value("parent-umask"), "0022");
    EXPECT_NE(value("parent-cmdline").find(path), std::string::npos) << value("parent-cmdline");
    EXPECT_EQ(value("parent-cmdline").find(kToken), std::string::npos) << value("parent-cmdline");
}

// Kernels without close_range: the descriptors there are are closed one by
// one, also one above the limit that the caller lowered after opening it.
TEST_F(CacheFlushTest, InheritedDescriptorsAreClosedWithoutCloseRange) {
    Command command = hostileCommand(writeCopy(1, baseWithLine("new 1/tcp")));
    command.argv = underStrace({"-e", "inject=close_range:error=ENOSYS"}, command.argv);
    const std::function<void()> hostile = command.inChild;
    command.inChild = [hostile] {
        hostile();
        dup2(7, 200);
        const struct rlimit few = {64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
    };
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    const auto record = daemon_.record();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->at("fds"), "0 1 2");
}

TEST_F(CacheFlushTest, NoDaemonRunningIsNothingToDo) {
    daemon_.stopRunning();
    const Outcome outcome = install(writeCopy(1, baseWithLine("new 1/tcp")));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(outcome.out + outcome.err, "");
    EXPECT_FALSE(daemon_.record().has_value());
}

TEST_F(CacheFlushTest, NoDaemonInstalledIsNothingToDo) {
    daemon_.uninstall();
    for (const char* dir : {"/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        if (exists(std::string(dir) + "/nscd")) GTEST_SKIP() << "this machine has " << dir << "/nscd";
    }
    const Outcome outcome = install(writeCopy(1, baseWithLine("new 1/tcp")));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(outcome.out + outcome.err, "");
}

// A flush that fails, at the daemon's command or in the command's own
// calls around it.
struct FailedFlush {
    const char* title;
    int exitStatus;  // of the daemon's command; 0: it succeeds, -N: signal N ends it
    bool hangs;      // the daemon's command never ends by itself
    std::vector<std::string> strace;
    std::optional<bool> started;  // whether the daemon's command got to run; none: either
    const char* warning;
};

const FailedFlush kFailedFlushes[] = {
    {"the daemon's command fails",
     3,
     false,
     {},
     true,
     "installed, but /usr/local/sbin/nscd -i services exited with status 3; lookups may see the old"},
    {"the daemon's command is killed",
     -SIGKILL,
     false,
     {},
     true,
     "installed, but /usr/local/sbin/nscd -i services was ended by signal 9 (Killed); lookups may see"},
    {"it cannot be started",
     0,
     false,
     {"-e", "inject=clone,clone3,fork,vfork:error=EAGAIN:when=1"},
     false,
     "installed, but cannot start nscd"},
    // Late enough that the daemon's command has begun, most of the time.
    {"its end cannot be waited for",
     0,
     true,
     {"-e", "inject=rt_sigtimedwait,rt_sigtimedwait_time64:error=EIO:delay_enter=300000"},
     std::nullopt,
     "installed, but waiting for /usr/local/sbin/nscd -i services failed: Input/output error; it was ended"},
    {"its signal cannot be blocked",
     0,
     false,
     {"-e", "inject=rt_sigprocmask:error=EIO:when=1"},
     false,
     "installed, but cannot wait for nscd to flush its services cache: Input/output error"},
};

class FailedFlushTest : public CacheFlushTest, public testing::WithParamInterface<FailedFlush> {};

TEST_P(FailedFlushTest, IsAWarningAndTheInstallStands) {
    const FailedFlush& c = GetParam();
    if (c.exitStatus != 0) daemon_.failWith(c.exitStatus);
    if (c.hangs) daemon_.hang();
    const std::string copy = baseWithLine("new 1/tcp");
    const std::string path = writeCopy(1, copy);
    const Outcome outcome = c.strace.empty() ? install(path) : installUnder(c.strace, path);
    EXPECT_TRUE(daemon_.runningCommands().empty()) << "the daemon's command still runs";
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    expectReason(outcome, c.warning);
    EXPECT_EQ(readFile(kServices), copy);
    if (c.started.has_value()) {
        EXPECT_EQ(daemon_.record().has_value(), *c.started);
    }
}

INSTANTIATE_TEST_SUITE_P(, FailedFlushTest, testing::ValuesIn(kFailedFlushes), ByTitle());

// The file is in place before the cache is flushed: a signal then changes
// nothing of the report.
TEST_F(CacheFlushTest, ASignalWhileTheCacheIsFlushedLeavesTheInstallReported) {
    const std::string copy = baseWithLine("new 1/tcp");
    const Outcome outcome = installUnder({"-e", "inject=wait4:signal=TERM"}, writeCopy(1, copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
    EXPECT_TRUE(daemon_.record().has_value());
}

// A caller that ignores SIGCHLD would leave the command no child to wait
// for; the flush must still be seen to succeed.
TEST_F(CacheFlushTest, ACallersIgnoredChildSignalIsReset) {
    Command command{{kQelcacpy, kToken, writeCopy(1, baseWithLine("new 1/tcp"))}};
    command.inChild = [] { signal(SIGCHLD, SIG_IGN); };
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(outcome.err, "");
}

TEST_F(CacheFlushTest, NothingIsFlushedWhenNothingWasInstalled) {
    Outcome outcome = install(writeCopy(1, kBaseServices));
    EXPECT_EQ(outcome.exitCode, kCopyUnchanged) << outcome;
    outcome = install(writeCopy(2, "a 1/tcp\n"));
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    EXPECT_FALSE(daemon_.record().has_value());
}

}  // namespace
