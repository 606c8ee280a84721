// Privilege hygiene: limits raised, interruptions ignored once the install
// has begun, and, installed setuid root, the source opened with the
// caller's identity and root's ids alone taken once it is read.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "copy_fixture.h"
#include "fake_cache_daemon.h"
#include "fake_syslog.h"
#include "interface/result_codes.h"
#include "requirements.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

struct Interruption {
    const char* title;
    const char* signal;  // as strace names it
};

const Interruption kInterruptions[] = {
    {"SIGTERM", "TERM"}, {"SIGINT", "INT"}, {"SIGHUP", "HUP"}, {"SIGQUIT", "QUIT"},           {"SIGALRM", "ALRM"},
    {"SIGUSR1", "USR1"}, {"SIGIO", "IO"},   {"SIGPWR", "PWR"}, {"real-time signal 40", "40"},
};

class InterruptionTest : public CopyCommandTest, public testing::WithParamInterface<Interruption> {};

TEST_P(InterruptionTest, IsIgnoredOnceTheInstallHasBegun) {
    const std::string copy = baseWithLine("new 1/tcp");
    const Outcome outcome =
        installUnder({"-e", std::string("inject=rename,renameat,renameat2:signal=") + GetParam().signal + ":when=2"},
                     writeCopy(1, copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
}

INSTANTIATE_TEST_SUITE_P(, InterruptionTest, testing::ValuesIn(kInterruptions), ByTitle());

// Before the lock is held, nothing is under way and a signal ends the command.
TEST_F(CopyCommandTest, AnInterruptionBeforeTheLockEndsTheCommand) {
    const Outcome outcome = installUnder({"-e", "inject=flock:signal=TERM"}, writeCopy(1, baseWithLine("new 1/tcp")));
    EXPECT_EQ(outcome.signal, SIGTERM) << outcome;
    expectUntouched();
}

// Descriptors 0 to 2 closed by the caller: the files the command opens must
// not become its standard error, or its report would be written into them.
TEST_F(CopyCommandTest, ReportsNeverGoIntoFilesWhenStandardDescriptorsAreClosed) {
    Command command(underStrace(
        {"-y", "-s", "256", "-o", "/tmp/strace.log", "-e", "trace=write,fsync", "-e", "inject=fsync:error=EIO:when=1"},
        commandLine(writeCopy(1, baseWithLine("new 1/tcp")))));
    // The shell closes them, then strace runs the command without them.
    command.argv.insert(command.argv.begin(), {"sh", "-c", "exec 0<&- 1>&- 2>&- \"$@\"", "sh"});
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.exitCode, kCopyIoFailure) << outcome;
    const std::string log = readFile("/tmp/strace.log");
    EXPECT_NE(log.find("write(2</dev/null>, \"qelcacpy: cannot flush /etc/services+"), std::string::npos) << log;
    expectUntouched();
}

TEST_F(CopyCommandTest, AProcessStateThatCannotBeMadeSafeIsAFailure) {
    const Outcome outcome =
        installUnder({"-e", "inject=close_range:error=EPERM"}, writeCopy(1, baseWithLine("new 1/tcp")));
    EXPECT_EQ(outcome.exitCode, kCopyIoFailure) << outcome;
    expectReason(outcome, "cannot set up a safe process state");
    expectUntouched();
}

// The limits that an install needs, at least, as /proc/PID/limits names them.
struct Floor {
    const char* name;
    int resource;
    rlim_t atLeast;
};

const Floor kFloors[] = {
    {"address space", RLIMIT_AS, 1u << 30}, {"data size", RLIMIT_DATA, 1u << 30},
    {"stack size", RLIMIT_STACK, 8u << 20}, {"file size", RLIMIT_FSIZE, 16u << 20},
    {"cpu time", RLIMIT_CPU, 60},           {"open files", RLIMIT_NOFILE, 64},
    {"processes", RLIMIT_NPROC, 64},
};

// Limits below every floor at which the command still starts; a sanitized
// command needs more address space and data than any floor to start at all.
const std::vector<std::pair<int, rlim_t>> kLowered = {
#if !defined(__SANITIZE_ADDRESS__)
    {RLIMIT_AS, 16u << 20},     {RLIMIT_DATA, 8u << 20},
#endif
    {RLIMIT_STACK, 256u << 10}, {RLIMIT_FSIZE, 4096},    {RLIMIT_CPU, 2}, {RLIMIT_NOFILE, 16}, {RLIMIT_NPROC, 4},
};

// Sets the limits lowered: the soft ones, and the hard ones with them.
void lowerLimits(bool hardToo) {
    for (const auto& [resource, value] : kLowered) {
        struct rlimit limit;
        getrlimit(resource, &limit);
        limit.rlim_cur = value;
        if (hardToo) limit.rlim_max = value;
        if (setrlimit(resource, &limit) != 0) _exit(125);
    }
}

// The soft and hard limit of process pid called `name` in /proc/PID/limits.
std::pair<rlim_t, rlim_t> limitOf(pid_t pid, const std::string& name) {
    std::istringstream lines(readFile("/proc/" + std::to_string(pid) + "/limits"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Max " + name + " ", 0) != 0) continue;
        std::istringstream values(line.substr(4 + name.size()));
        std::string soft, hard;
        values >> soft >> hard;
        auto value = [](const std::string& text) { return text == "unlimited" ? RLIM_INFINITY : std::stoull(text); };
        return {value(soft), value(hard)};
    }
    ADD_FAILURE() << "no limit " << name << " in /proc/" << pid << "/limits";
    return {0, 0};
}

// A caller may lower any limit before exec; the command raises the soft
// limits to what an install needs as far as the hard ones allow, whatever
// its privilege.
TEST_F(CopyCommandTest, LowSoftLimitsAreRaisedToWhatAnInstallNeeds) {
    std::optional<HeldLock> lock(std::in_place);
    Command command(commandLine(writeCopy(1, baseWithLine("new 1/tcp"))));
    command.inChild = [] { lowerLimits(false); };
    Running installer(command);
    ASSERT_TRUE(waitUntilWaitingForLock(installer.pid()));
    for (const Floor& floor : kFloors) {
        struct rlimit own;
        getrlimit(floor.resource, &own);
        EXPECT_GE(limitOf(installer.pid(), floor.name).first, std::min(floor.atLeast, own.rlim_max)) << floor.name;
    }
    lock.reset();
    const Outcome outcome = installer.finish();
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
}

// Whether root here may raise a hard limit: not where the bounding set lacks
// CAP_SYS_RESOURCE, as for a container's root.
bool mayRaiseHardLimits() {
    std::istringstream lines(readFile("/proc/self/status"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("CapBnd:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> CAP_SYS_RESOURCE & 1) != 0;
    }
    return false;
}

// What a process needs to raise a hard limit, taken away for good, as
// where a container's root lacks it: its programs, set-uid root ones too,
// start without it.
void dropTheRaisingOfHardLimits() {
    if (prctl(PR_CAPBSET_DROP, CAP_SYS_RESOURCE, 0, 0, 0) != 0) _exit(125);
}

// Too little memory for the copy ends the command with a reason, not a
// crash, and is logged. Without the privilege to raise a hard limit (as
// root of a user namespace, or here), the command goes on at the caller's.
TEST_F(CopyCommandTest, RunningOutOfMemoryIsAFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own mappings do not fit a data limit";
#endif
    std::string copy = kBaseServices + "\n";
    while (copy.size() < kMaxCopySize - 100) copy += std::string(99, 'x') + "\n";
    writeFile(kServices, copy);
    copy = "#" + copy + "new 1/tcp\n";
    Command command(commandLine(writeCopy(1, copy)));
    command.inChild = [] {
        const struct rlimit small = {8u << 20, 8u << 20};
        setrlimit(RLIMIT_DATA, &small);
        dropTheRaisingOfHardLimits();
    };
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.exitCode, kCopyIoFailure) << outcome;
    expectReason(outcome, "out of memory");
    const std::vector<SyslogMessage> logged = syslog()->take();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().text.find("outcome=refused status=5 reason=\"out of memory\""), std::string::npos)
        << logged.front().raw;
}

// The command installed for real: setuid root, run by a second, ordinary
// user (nobody), who cannot read the token file but is in its group.
class SetuidTest : public CopyCommandTest {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;
    static constexpr gid_t kOtherGroup = kListedGroup;
    static constexpr const char* kDir = "/tmp/suid";
    static constexpr const char* kInstalled = "/tmp/suid/qelcacpy";

protected:
    void SetUp() override {
        CopyCommandTest::SetUp();
        QELTEST_NEED(isRealRoot(), kNeedsRealRoot);
        ASSERT_EQ(mkdir(kDir, 0755), 0);
        // The sandbox's /tmp is nosuid; this mount is not.
        ASSERT_EQ(mount("suid", kDir, "tmpfs", MS_NODEV, "mode=0755"), 0);
        mounted_ = true;
        writeFile(kInstalled, readFile(kQelcacpy), 04755);
        writeTokenFile(kGroup);
    }

    void TearDown() override {
        if (mounted_) umount2(kDir, MNT_DETACH);
        rmdir(kDir);
    }

    static void writeTokenFile(gid_t group) {
        writeFile(kTokenFile, std::string(kToken) + "\n", 0640);
        ASSERT_EQ(chown(kTokenFile, 0, group), 0);
    }

    // The user with `groups` as its supplementary groups, in `dir`.
    static Command asUser(const std::string& path, const std::string& token = kToken, std::vector<gid_t> groups = {},
                          const char* dir = "/") {
        Command command{{kInstalled, token, path}};
        command.inChild = [groups, dir] {
            if (setgroups(groups.size(), groups.data()) != 0 || setresgid(kGroup, kGroup, kGroup) != 0 ||
                setresuid(kUser, kUser, kUser) != 0 || chdir(dir) != 0) {
                _exit(126);
            }
        };
        return command;
    }

    static Outcome installAsUser(const std::string& path) { return run(asUser(path)); }

    static std::string userCopy(int number, const std::string& text, uid_t owner = kUser, mode_t mode = 0644) {
        const std::string path = writeCopy(number, text, mode);
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
        return path;
    }

    bool mounted_ = false;
};

TEST_F(SetuidTest, TheCallersCopyIsInstalledAsRootsFile) {
    ASSERT_EQ(chmod(kServices, 0640), 0);
    const std::string copy = baseWithLine("new 1/tcp");
    const Outcome outcome = installAsUser(userCopy(1, copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
    const struct stat st = statOf(kServices);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SetuidTest, RootsReadableCopiesAreAccepted) {
    const Outcome outcome = installAsUser(userCopy(1, baseWithLine("new 1/tcp"), 0, 0644));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
}

// What the caller may not read, the command does not read for it.
TEST_F(SetuidTest, ACopyTheCallerCannotReadIsRefused) {
    const Outcome outcome = installAsUser(userCopy(1, baseWithLine("new 1/tcp"), 0, 0600));
    EXPECT_EQ(outcome.exitCode, kCopyBadSource) << outcome;
    expectReason(outcome, "cannot open /tmp/services.1: Permission denied");
    expectUntouched();
}

TEST_F(SetuidTest, AnotherUsersCopyIsRefused) {
    const Outcome outcome = installAsUser(userCopy(1, baseWithLine("new 1/tcp"), 4321));
    EXPECT_EQ(outcome.exitCode, kCopyBadSource) << outcome;
    expectReason(outcome, "owned neither by the caller nor by root");
    expectUntouched();
}

// Root's ids only, no group of the caller's, root's directory and no
// variable of the caller's: nothing the caller chose reaches the helper.
TEST_F(SetuidTest, TheCacheDaemonRunsAsRootWithNothingOfTheCallers) {
    FakeCacheDaemon daemon;
    ASSERT_EQ(daemon.error(), "") << "the fake cache daemon could not be set up";
    ASSERT_EQ(mkdir("/tmp/callers", 0777), 0);
    Command command = asUser(userCopy(1, baseWithLine("new 1/tcp")), kToken, {kOtherGroup}, "/tmp/callers");
    command.env = std::vector<std::string>{"PATH=/tmp/callers:/usr/bin:/bin", "HOME=/tmp/callers"};
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    const auto record = daemon.record();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->at("ids"), "0 0");
    EXPECT_EQ(record->at("gids"), "0 0");
    EXPECT_EQ(record->at("groups"), "");
    EXPECT_EQ(record->at("cwd"), "/");
    EXPECT_EQ(record->at("env"), "");
    EXPECT_EQ(record->at("parent-cmdline").find(kToken), std::string::npos);
}

// errno of kill(pid, sig) sent by the test's second user; 0 when it went.
int killAsUser(pid_t pid, int sig) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(SetuidTest::kGroup, SetuidTest::kGroup, SetuidTest::kGroup) != 0 ||
            setresuid(SetuidTest::kUser, SetuidTest::kUser, SetuidTest::kUser) != 0) {
            _exit(255);
        }
        _exit(kill(pid, sig) == 0 ? 0 : errno);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The caller of the set-uid command, with every limit lowered that could
// stop an install, soft and hard: once the copy is read, the command has
// root's ids only, no group of the caller's and the limits an install
// needs, and the caller can neither stop nor end it.
TEST_F(SetuidTest, OnceTheCopyIsReadTheCallerHasNoHoldOnTheInstaller) {
    std::optional<HeldLock> lock(std::in_place);
    Command command = asUser(userCopy(1, baseWithLine("new 1/tcp")), kToken, {kOtherGroup});
    const std::function<void()> becomeUser = command.inChild;
    command.inChild = [becomeUser] {
        lowerLimits(true);
        becomeUser();
    };
    Running installer(command);
    ASSERT_TRUE(waitFor([&] {
        return runsProgram(installer.pid(), kInstalled) && hasOpen(installer.pid(), "/etc/services.lock");
    })) << installer.finish(std::chrono::milliseconds(100));
    const std::string status = readFile("/proc/" + std::to_string(installer.pid()) + "/status");
    EXPECT_NE(status.find("\nUid:\t0\t0\t0\t0\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nGid:\t0\t0\t0\t0\n"), std::string::npos) << status;
    const std::size_t groups = status.find("\nGroups:");
    ASSERT_NE(groups, std::string::npos) << status;
    EXPECT_EQ(status.find_first_not_of(" \t", groups + 8), status.find('\n', groups + 1))
        << "groups are left: " << status;
    // Where even root may not raise a hard limit, the caller's binds the run.
    const bool raisesHardLimits = mayRaiseHardLimits();
    for (const Floor& floor : kFloors) {
        const auto [soft, hard] = limitOf(installer.pid(), floor.name);
        EXPECT_GE(soft, std::min(floor.atLeast, hard)) << floor.name;
        if (raisesHardLimits) {
            EXPECT_GE(hard, floor.atLeast) << floor.name;
        }
    }
    for (const int sig : {SIGSTOP, SIGTSTP, SIGKILL, SIGTERM})
        EXPECT_EQ(killAsUser(installer.pid(), sig), EPERM) << sig;
    lock.reset();
    const Outcome outcome = installer.finish();
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
}

// A token read from the process list is worthless outside the token file's
// group: whatever token such a caller gives, nothing is installed, and the
// answer does not tell a right token from a wrong one.
struct TokenGroup {
    const char* title;
    gid_t tokenGroup;
    std::vector<gid_t> callersGroups;  // supplementary
    int status;                        // with the right token
    const char* reason = "";           // of a refusal, after "user 65534 "
};

// The group database lists the caller (nobody) in kOtherGroup, and not in
// kOtherGroup + 1.
const TokenGroup kTokenGroups[] = {
    {"the group is the caller's own", SetuidTest::kGroup, {}, kCopyInstalled},
    {"the group is one of the caller's further groups",
     SetuidTest::kOtherGroup,
     {SetuidTest::kOtherGroup},
     kCopyInstalled},
    {"a group that does not list the caller",
     SetuidTest::kOtherGroup + 1,
     {},
     kCopyAccessDenied,
     "is neither root nor a member of group 4322 of the access token file"},
    {"a group that does not list the caller, beside its further groups",
     SetuidTest::kOtherGroup + 1,
     {SetuidTest::kOtherGroup},
     kCopyAccessDenied,
     "is neither root nor a member of group 4322 of the access token file"},
    // A session started before the caller was added to the group.
    {"a group that lists the caller, but not among the further groups of its session",
     SetuidTest::kOtherGroup,
     {SetuidTest::kOtherGroup + 1},
     kCopyAccessDenied,
     "is a member of group 4321 of the access token file " CAPROIFTCP_TOKEN_FILE
     " in the group database, but this process does not have the group (its session started before the user was "
     "added to it, say); log in again, or start a shell with the group (newgrp)"},
    // A session that kept a group the caller was removed from.
    {"one of the caller's further groups that the group database does not list it in",
     SetuidTest::kOtherGroup + 1,
     {SetuidTest::kOtherGroup + 1},
     kCopyAccessDenied,
     "is not a member of group 4322 of the access token file " CAPROIFTCP_TOKEN_FILE " in the group database"},
};

struct GivenToken {
    const char* title;
    const char* token;
};

const GivenToken kGivenTokens[] = {{"the right token", kToken}, {"a wrong token", "Qel0Copy1Token99"}};

class TokenGroupTest : public SetuidTest, public testing::WithParamInterface<std::tuple<TokenGroup, GivenToken>> {};

TEST_P(TokenGroupTest, OnlyRootAndTheTokenFilesGroupMayInstall) {
    const auto& [c, given] = GetParam();
    writeTokenFile(c.tokenGroup);
    const bool right = std::string(given.token) == kToken;
    const std::string copy = baseWithLine("new 1/tcp");
    const Outcome outcome = run(asUser(userCopy(1, copy), given.token, c.callersGroups));
    const int expected = right ? c.status : kCopyAccessDenied;
    EXPECT_EQ(outcome.exitCode, expected) << outcome;
    EXPECT_EQ(readFile(kServices), expected == kCopyInstalled ? copy : kBaseServices);
    if (c.status == kCopyAccessDenied) expectReason(outcome, std::string("user 65534 ") + c.reason);
    const std::vector<SyslogMessage> logged = syslog()->take();
    ASSERT_EQ(logged.size(), expected == kCopyInstalled ? 2u : 1u);
    if (expected == kCopyInstalled) {
        EXPECT_EQ(logged.front().text.rfind("about to install: user=nobody uid=65534 copy=/tmp/services.1 ", 0), 0u)
            << logged.front().raw;
    }
    EXPECT_NE(logged.back().text.find("user=nobody uid=65534 copy=/tmp/services.1 outcome=" +
                                      std::string(expected == kCopyInstalled ? "installed" : "refused")),
              std::string::npos)
        << logged.back().raw;
}

INSTANTIATE_TEST_SUITE_P(, TokenGroupTest,
                         testing::Combine(testing::ValuesIn(kTokenGroups), testing::ValuesIn(kGivenTokens)),
                         ByTitles());

// Called by a user, the command creates its lock file and its work files
// as root's, group and all, and not with the caller's group.
TEST_F(SetuidTest, TheFilesItCreatesAreRoots) {
    const passwd* user = getpwuid(kUser);
    QELTEST_NEED(user != nullptr, "a user " << kUser << " in /etc/passwd (nobody)");
    ASSERT_TRUE(unlink("/etc/services.lock") == 0 || errno == ENOENT);
    // Stopped once the new file is made, before it is given the owner of the
    // services file.
    const Outcome outcome =
        run({underStrace({"-u", user->pw_name, "-P", "/etc/services+", "-e", "inject=write:signal=KILL:when=1"},
                         {kInstalled, kToken, userCopy(1, baseWithLine("new 1/tcp"))})});
    EXPECT_EQ(outcome.signal, SIGKILL) << outcome;
    for (const char* path : {"/etc/services.lock", "/etc/services+"}) {
        const struct stat st = statOf(path);
        EXPECT_EQ(st.st_uid, 0u) << path;
        EXPECT_EQ(st.st_gid, 0u) << path;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
    }
}

// What the command does for the caller, made to fail: switching to the
// caller's identity and back, and listing the caller's groups where the
// token file's group is not the caller's own.
struct CallersStep {
    const char* title;
    std::string injection;  // strace's -e, and any further options after it
    gid_t tokenGroup;
    int status;
    const char* reason;
};

const CallersStep kCallersSteps[] = {
    {"switching to the caller", "inject=setresuid,setresuid32:error=EPERM:when=1", SetuidTest::kGroup, kCopyBadSource,
     "cannot open /tmp/services.1: Operation not permitted"},
    {"switching back to the command", "inject=setresuid,setresuid32:error=EPERM:when=2", SetuidTest::kGroup,
     kCopyIoFailure, "cannot take back the command's own identity"},
    {"listing the caller's groups", "inject=getgroups,getgroups32:error=EIO", SetuidTest::kOtherGroup,
     kCopyAccessDenied, "cannot list the caller's groups: Input/output error"},
    {"dropping the caller's groups", "inject=setgroups,setgroups32:error=EPERM", SetuidTest::kGroup, kCopyIoFailure,
     "cannot take root's ids for the install: Operation not permitted"},
    {"taking root's user ids", "inject=setresuid,setresuid32:error=EPERM:when=3", SetuidTest::kGroup, kCopyIoFailure,
     "cannot take root's ids for the install: Operation not permitted"},
    {"looking the caller up in the group database", "inject=openat,open:error=EIO -P /etc/group",
     SetuidTest::kOtherGroup, kCopyAccessDenied, "cannot look up the groups of user 65534 in the group database"},
};

class CallersStepTest : public SetuidTest, public testing::WithParamInterface<CallersStep> {};

TEST_P(CallersStepTest, FailingIsARefusal) {
    const CallersStep& c = GetParam();
    const passwd* user = getpwuid(kUser);
    QELTEST_NEED(user != nullptr, "a user " << kUser << " in /etc/passwd (nobody)");
    writeTokenFile(c.tokenGroup);
    const std::string path = userCopy(1, baseWithLine("new 1/tcp"));
    std::vector<std::string> options = {"-u", user->pw_name, "-e"};
    std::istringstream words(c.injection);
    for (std::string word; words >> word;) options.push_back(word);
    const Outcome outcome = run({underStrace(options, {kInstalled, kToken, path})});
    EXPECT_EQ(outcome.exitCode, c.status) << outcome;
    expectReason(outcome, c.reason);
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(, CallersStepTest, testing::ValuesIn(kCallersSteps), ByTitle());

}  // namespace
