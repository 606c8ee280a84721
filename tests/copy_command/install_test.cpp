// The atomic install: owner and mode kept, the earlier file kept whole as
// /etc/services-, and the services file whole whatever stops the install.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "case_names.h"
#include "copy_fixture.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

const std::vector<std::string> kRename = {"rename,renameat,renameat2"};
const std::vector<std::string> kLink = {"link,linkat"};

std::string inject(const std::vector<std::string>& calls, const std::string& how) {
    return "inject=" + calls.front() + ":" + how;
}

TEST_F(CopyCommandTest, InstallKeepsOwnerModeAndTheEarlierFile) {
    if (!otherIdsMapped()) GTEST_SKIP() << kNoOtherIds;
    ASSERT_EQ(chown(kServices, 0, 1234), 0);
    ASSERT_EQ(chmod(kServices, 0640), 0);
    const std::string first = baseWithLine("first 60001/tcp");
    const std::string second = first + "second 60002/tcp\n";
    for (const std::string& copy : {first, second}) {
        const std::string before = readFile(kServices);
        const Outcome outcome = install(writeCopy(1, copy));
        EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
        EXPECT_EQ(outcome.out + outcome.err, "");
        EXPECT_EQ(readFile(kServices), copy);
        EXPECT_EQ(readFile(kBackup), before);
        for (const char* path : {kServices, kBackup}) {
            const struct stat st = statOf(path);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << path;
            EXPECT_EQ(st.st_uid, 0u) << path;
            EXPECT_EQ(st.st_gid, 1234u) << path;
            EXPECT_EQ(st.st_nlink, 1u) << path;
        }
        EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
    }
}

// Killed at each step. Before the final rename the old file stays; after it
// the new one is there; each whole. The backup is always a whole earlier
// file, and the next installer clears up what the killed one left.
struct KillPoint {
    const char* title;  // the step
    std::string injection;
    bool installed;
};

const KillPoint kKillPoints[] = {
    {"writing the new file", "inject=write:signal=KILL:when=1", false},
    {"flushing the new file", "inject=fsync:signal=KILL:when=1", false},
    {"linking the backup", inject(kLink, "signal=KILL:when=1"), false},
    {"renaming the backup", inject(kRename, "signal=KILL:when=1"), false},
    {"renaming the new file", inject(kRename, "signal=KILL:when=2"), false},
    {"flushing the directory", "inject=fsync:signal=KILL:when=2", true},
};

class KilledTest : public CopyCommandTest, public testing::WithParamInterface<KillPoint> {};

TEST_P(KilledTest, AnywhereTheServicesFileStaysWhole) {
    const KillPoint& c = GetParam();
    const std::string copy = baseWithLine("new 60001/tcp");
    const std::string path = writeCopy(1, copy);
    Outcome outcome = installUnder({"-e", c.injection}, path);
    EXPECT_EQ(outcome.signal, SIGKILL) << outcome;
    EXPECT_EQ(readFile(kServices), c.installed ? copy : kBaseServices);
    const std::string backup = readFile(kBackup);
    EXPECT_TRUE(backup == kEarlierServices || backup == kBaseServices) << backup;

    outcome = install(path);
    EXPECT_EQ(outcome.exitCode, c.installed ? kCopyUnchanged : kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
    EXPECT_EQ(readFile(kBackup), kBaseServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(, KilledTest, testing::ValuesIn(kKillPoints), ByTitle());

// Every failing step is reported with 5 and leaves everything as it was.
struct FailingStep {
    const char* title;  // the step
    std::vector<std::string> strace;
    const char* reason;
    std::function<void()> setUp = [] {};
    std::function<void()> cleanUp = [] {};
    bool otherIds = false;  // needs ids other than the test's own
};

const FailingStep kFailingSteps[] = {
    {"opening the lock file",
     {"-P", "/etc/services.lock", "-e", "inject=openat:error=EACCES"},
     "cannot open the lock file"},
    {"the lock file a FIFO",
     {},
     "the lock file /etc/services.lock is not a regular file",
     [] { ASSERT_EQ(mkfifo("/etc/services.lock", 0600), 0); }},
    {"examining the lock file",
     {"-P", "/etc/services.lock", "-e", "inject=fstat,fstat64,newfstatat,fstatat64,statx:error=EIO"},
     "cannot examine the lock file /etc/services.lock: Input/output error"},
    {"locking", {"-e", "inject=flock:error=ENOLCK"}, "cannot lock /etc/services.lock"},
    {"opening the services file",
     {"-P", kServices, "-e", "inject=openat:error=EIO"},
     "cannot open /etc/services: Input/output error"},
    {"reading the services file", {"-P", kServices, "-e", "inject=read:error=EIO"}, "cannot read /etc/services"},
    {"reading the source copy",
     {"-P", "/tmp/services.1", "-e", "inject=read:error=EIO"},
     "cannot read /tmp/services.1"},
    {"the services file a FIFO",
     {},
     "/etc/services is not a regular file",
     [] {
         ASSERT_EQ(rename("/etc/services", "/etc/services.orig"), 0);
         ASSERT_EQ(mkfifo(kServices, 0644), 0);
     },
     [] {
         EXPECT_EQ(unlink(kServices), 0);
         EXPECT_EQ(rename("/etc/services.orig", kServices), 0);
     }},
    {"removing a stale work file",
     {},
     "cannot remove /etc/services+",
     [] { ASSERT_EQ(mkdir("/etc/services+", 0700), 0); },
     [] { rmdir("/etc/services+"); }},
    {"creating the new file",
     {"-P", "/etc/services+", "-e", "inject=openat:error=ENOSPC"},
     "cannot create /etc/services+: No space left on device"},
    {"writing the new file",
     {"-P", "/etc/services+", "-e", "inject=write:error=ENOSPC"},
     "cannot write /etc/services+"},
    // The owner differs from the copy's only where other ids exist.
    {"setting the owner",
     {"-e", "inject=fchown,fchown32:error=EPERM"},
     "cannot set the owner of /etc/services+",
     [] { ASSERT_EQ(chown(kServices, 0, 1234), 0); },
     [] {},
     true},
    {"setting the mode", {"-e", "inject=fchmod:error=EPERM"}, "cannot set the mode of /etc/services+"},
    {"flushing the new file", {"-e", "inject=fsync:error=EIO:when=1"}, "cannot flush /etc/services+"},
    {"closing the new file", {"-P", "/etc/services+", "-e", "inject=close:error=EIO"}, "cannot close /etc/services+"},
    {"copying the backup where links fail",
     {"-e", inject(kLink, "error=EMLINK"), "-P", "/etc/services-+", "-e", "inject=write:error=EIO"},
     "cannot write /etc/services-+"},
    {"renaming the backup", {"-e", inject(kRename, "error=EIO:when=1")}, "cannot rename to /etc/services-:"},
};

class FailingStepTest : public CopyCommandTest, public testing::WithParamInterface<FailingStep> {};

TEST_P(FailingStepTest, LeavesTheServicesFileAsItWas) {
    const FailingStep& c = GetParam();
    if (c.otherIds && !otherIdsMapped()) GTEST_SKIP() << kNoOtherIds;
    c.setUp();
    const std::string path = writeCopy(1, baseWithLine("new 60001/tcp"));
    const Outcome outcome = c.strace.empty() ? install(path) : installUnder(c.strace, path);
    EXPECT_EQ(outcome.exitCode, kCopyIoFailure) << outcome;
    expectReason(outcome, c.reason);
    c.cleanUp();
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(, FailingStepTest, testing::ValuesIn(kFailingSteps), ByTitle());

// Every acceptable copy keeps all of the services file's lines, so none can
// replace a services file above the size limit.
TEST_F(CopyCommandTest, AServicesFileAboveTheLimitIsAConflict) {
    const std::string big(kMaxCopySize + 1, '#');
    writeFile(kServices, big);
    const Outcome outcome = install(writeCopy(1, baseWithLine("new 1/tcp")));
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    expectReason(outcome, "/etc/services is larger than any acceptable copy");
    EXPECT_EQ(readFile(kServices), big);
    EXPECT_EQ(readFile(kBackup), kEarlierServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

// The lock file stays, and is root's alone: anyone who could open it could
// hold the lock for ever and stop every install.
TEST_F(CopyCommandTest, TheLockFileIsRootsAlone) {
    ASSERT_TRUE(unlink("/etc/services.lock") == 0 || errno == ENOENT);
    const Outcome outcome = install(writeCopy(1, baseWithLine("new 1/tcp")));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    const struct stat lock = statOf("/etc/services.lock");
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_mode & 07777, 0600u);
    EXPECT_EQ(lock.st_uid, 0u);
}

// The last rename fails after the backup was renamed: the services file is
// the old one, and the backup is that same whole file.
TEST_F(CopyCommandTest, FailingTheFinalRenameKeepsTheOldFile) {
    const Outcome outcome =
        installUnder({"-e", inject(kRename, "error=EBUSY:when=2")}, writeCopy(1, baseWithLine("new 1/tcp")));
    EXPECT_EQ(outcome.exitCode, kCopyIoFailure) << outcome;
    expectReason(outcome, "cannot rename to /etc/services: Device or resource busy");
    EXPECT_EQ(readFile(kServices), kBaseServices);
    EXPECT_EQ(readFile(kBackup), kBaseServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

// The new file is in place but perhaps not yet on disk: that is no success.
// Run again, the command finds nothing to do.
TEST_F(CopyCommandTest, FailingToFlushTheDirectoryIsReported) {
    const std::string copy = baseWithLine("new 1/tcp");
    const std::string path = writeCopy(1, copy);
    Outcome outcome = installUnder({"-e", "inject=fsync:error=EIO:when=2"}, path);
    EXPECT_EQ(outcome.exitCode, kCopyIoFailure) << outcome;
    expectReason(outcome, "the new /etc/services is in place, but /etc cannot be flushed");
    EXPECT_EQ(readFile(kServices), copy);
    outcome = install(path);
    EXPECT_EQ(outcome.exitCode, kCopyUnchanged) << outcome;
}

// Where the backup cannot be a link, it is a copy with the same owner and mode.
TEST_F(CopyCommandTest, TheBackupIsCopiedWhereLinksFail) {
    ASSERT_EQ(chmod(kServices, 0604), 0);
    const std::string copy = baseWithLine("new 1/tcp");
    const Outcome outcome = installUnder({"-e", inject(kLink, "error=EMLINK")}, writeCopy(1, copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
    EXPECT_EQ(readFile(kBackup), kBaseServices);
    EXPECT_EQ(statOf(kBackup).st_mode & 07777, 0604u);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

// A services file replaced by someone who did not take the lock, after the
// check, is not overwritten: the backup's link shows that it is another file.
TEST_F(CopyCommandTest, AServicesFileReplacedAfterTheCheckIsNotOverwritten) {
    const std::string theirs = baseWithLine("theirs 60002/tcp");
    const Outcome outcome = installWhileReplaced(writeCopy(1, baseWithLine("new 1/tcp")), theirs);
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    expectReason(outcome, "/etc/services was replaced while the copy was being checked");
    EXPECT_EQ(readFile(kServices), theirs);
    EXPECT_EQ(readFile(kBackup), kEarlierServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

}  // namespace
