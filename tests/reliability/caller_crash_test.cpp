// The calling host killed in the middle of an edit: at each occurrence, in
// turn, of every system call it makes on the services file and on its two
// copies, as it starts the copy command, as it waits for it, and while the
// copy command waits for the installers' lock. Wherever the host stops,
// /etc/services is the whole old or the whole new file and /etc/services- a
// whole earlier one; a copy command once started finishes on its own; and
// the host's next try leaves the instance's line in the file exactly once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "hosts.h"
#include "processes.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "services_data.h"

using namespace qeltest;

namespace {

constexpr const char* kEarlier = "# an earlier services file\necho 7/tcp\n";
constexpr const char* kTrace = "/tmp/caller.trace";
const std::vector<std::string> kEdit = {"add", "qelcdb7", "50007", "db7"};
// What the host touches: the services file and its backup and new copies.
const std::vector<std::string> kPaths = {"-P", "/etc/services", "-P", "/tmp/services.0", "-P", "/tmp/services.1"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reaps whatever the killed host left running (the copy command, once
// started, runs on as this process's child).
void reapOrphans() {
    int status;
    while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
}

// How often the host makes each system call, as strace names them.
std::map<std::string, int> callCounts(const std::string& trace) {
    std::map<std::string, int> counts;
    for (const std::string& line : linesOf(trace)) {
        const std::size_t paren = line.find('(');
        if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) continue;
        ++counts[line.substr(0, paren)];
    }
    return counts;
}

bool descendsFrom(pid_t pid, pid_t ancestor) {
    for (pid_t p = parentOf(pid); p > 1; p = parentOf(p)) {
        if (p == ancestor) return true;
    }
    return false;
}

bool isWaitingQelcacpy(pid_t pid) { return runsProgram(pid, QELCACPY_PATH) && hasOpen(pid, "/etc/services.lock"); }

// Waits up to 30 s for a qelcacpy started by `host` (through the shell)
// that has the lock file open. Other tests may run copy commands of their
// own meanwhile, in sandboxes of their own.
bool waitForWaitingQelcacpy(pid_t host) {
    return waitFor([host] {
        DIR* dir = opendir("/proc");
        if (dir == nullptr) return false;
        bool found = false;
        while (const dirent* entry = readdir(dir)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid > 0 && descendsFrom(pid, host) && isWaitingQelcacpy(pid)) found = true;
        }
        closedir(dir);
        return found;
    });
}

class CallerCrashTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(command_.usable()) << "this build keeps the token file outside /etc";
        QELTEST_NEED_SERVICES_DATA();
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL), 0);
        before_ = readFile(servicesDataPath("debian-netbase.services"));
        after_ = before_ + instanceLine(kEdit[1], 50007, kEdit[3]) + "\n";
    }

    void reset() const {
        services::removeTempCopies();
        writeEtcFile("services", before_);
        writeEtcFile("services-", kEarlier);
    }

    // After the host was killed: both files whole; then the host tries again.
    void expectWholeAndRecoverable(int& damaged) const {
        reapOrphans();
        const std::string services = readFile("/etc/services"), backup = readFile("/etc/services-");
        const bool whole = services == before_ || services == after_;
        const bool backupWhole = backup == kEarlier || backup == before_;
        EXPECT_TRUE(whole) << "/etc/services is neither the old nor the new file";
        EXPECT_TRUE(backupWhole) << "/etc/services- is not a whole earlier file";
        damaged += (whole ? 0 : 1) + (backupWhole ? 0 : 1);
        const Outcome again = run(hostCommand(kEdit));
        const int result = addReport(again).result;
        EXPECT_TRUE(result == 0 || result == 0x200) << again;  // added, or there already
        EXPECT_TRUE(readFile("/etc/services") == after_) << "the next try did not leave the line once";
    }

    Outcome killedHost(const std::vector<std::string>& strace) const {
        reset();
        return run({underStrace(strace, hostCommand(kEdit).argv, false)});
    }

    RealCopyCommand command_;
    std::string before_, after_;
};

TEST_F(CallerCrashTest, KilledAtEveryPointOfAnEdit) {
    Outcome traced = killedHost(joined({"-o", kTrace}, kPaths));
    ASSERT_EQ(traced.exitCode, 0) << traced;
    ASSERT_TRUE(readFile("/etc/services") == after_);
    const std::map<std::string, int> counts = callCounts(readFile(kTrace));
    ASSERT_FALSE(counts.empty()) << "strace saw no call on the services files";

    int points = 0, damaged = 0;
    for (const auto& [call, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            const Outcome outcome =
                killedHost(joined(kPaths, {"-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(n)}));
            EXPECT_EQ(outcome.signal, SIGKILL) << outcome;
            ++points;
            expectWholeAndRecoverable(damaged);
        }
    }
    // Starting the copy command, and waiting for it while it runs on.
    for (const char* calls : {"clone,clone3,vfork,fork", "wait4,waitpid"}) {
        SCOPED_TRACE(calls);
        const Outcome outcome = killedHost({"-e", std::string("inject=") + calls + ":signal=KILL:when=1"});
        EXPECT_EQ(outcome.signal, SIGKILL) << outcome;
        ++points;
        expectWholeAndRecoverable(damaged);
    }
    std::cout << "host killed at " << points << " points of an edit, " << damaged << " files damaged\n";
    RecordProperty("points", points);
    RecordProperty("damaged", damaged);
    EXPECT_EQ(damaged, 0);
}

// The copy command waits for the lock while its host is killed: it goes on
// and installs the copy once the lock is free.
TEST_F(CallerCrashTest, TheCopyCommandFinishesAfterItsHostIsKilled) {
    reset();
    const int lock = open("/etc/services.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    Running host(hostCommand(kEdit));
    ASSERT_TRUE(waitForWaitingQelcacpy(host.pid()));
    kill(host.pid(), SIGKILL);
    EXPECT_TRUE(readFile("/etc/services") == before_);
    close(lock);
    // The command holds the host's output open until it ends.
    EXPECT_EQ(host.finish().signal, SIGKILL);
    reapOrphans();
    EXPECT_TRUE(readFile("/etc/services") == after_);
    EXPECT_TRUE(readFile("/etc/services-") == before_);
}

}  // namespace
