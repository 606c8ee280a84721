// qeltcp sandbox: a scratch /etc/services, a private /tmp, qelcacpy first
// on PATH with a fresh token that is never shown, nothing of the machine's
// /etc changed, nothing logged inside delivered to the machine's logger,
// and the same for an ordinary user.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "build_config.h"
#include "case_names.h"
#include "command_runner.h"
#include "fake_syslog.h"
#include "process_runner.h"
#include "requirements.h"
#include "sandbox.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

constexpr const char* kSource = "/tmp/source-services";
constexpr const char* kSourceText = "ssh\t\t22/tcp\nqelcdb1\t\t50001/tcp\n";
constexpr unsigned kNobody = 65534;

// The directory of the build's plug-in, with the trace library beside it.
std::string pluginDir() {
    const std::string plugin = CAPROIFTCP_PLUGIN_PATH;
    return plugin.substr(0, plugin.rfind('/'));
}

// The entry of /tmp that holds this build, when it lies below /tmp: the
// sandbox keeps it visible, and it is the only entry of the private /tmp.
std::string keptTmpEntry() {
    const std::string bin = binDir();
    if (bin.compare(0, 5, "/tmp/") != 0) return "";
    return bin.substr(5, bin.find('/', 5) - 5);
}

// What the command inside reports, one fact a line; the private /tmp
// counts as empty when it holds only the kept build.
std::string look() {
    const std::string kept = keptTmpEntry();
    const std::string entries = kept.empty() ? "ls -A /tmp" : "ls -A /tmp | grep -vxF " + kept;
    return "cat /etc/services; "
           "echo token $(cat /etc/qel/copy-access-token); "
           "stat -c 'token file %u %a' /etc/qel/copy-access-token; "
           "echo path ${PATH%%:*}; "
           "echo tmp $(" +
           entries +
           " | wc -l); "
           "echo env ${QEL_COPY_ACCESS_TOKEN-unset}; "
           "echo uid $(id -u); "
           "echo 'extra 1/tcp' >> /etc/services; "
           "(echo x >> /etc/hosts) 2>/dev/null || echo hosts unchanged; "
           "exit 3";
}

std::string tokenOf(const std::string& out) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("token ([A-Za-z0-9]+)\n"))) return "";
    return match[1];
}

class CliSandboxTest : public testing::Test {
protected:
    void SetUp() override {
        writeEtcFile("services", "machine\t1/tcp\n");
        writeFile(kSource, kSourceText);
        hostsBefore_ = readFile("/etc/hosts");
    }
    void TearDown() override {
        EXPECT_EQ(readFile(kSource), kSourceText);
        EXPECT_EQ(readFile("/etc/services"), "machine\t1/tcp\n");
        EXPECT_EQ(readFile("/etc/hosts"), hostsBefore_);
    }

    // The facts look() reports, for a sandbox on kSource.
    static void expectSandbox(const Finished& run) {
        EXPECT_EQ(run.status, 3) << run.err;
        const std::string token = tokenOf(run.out);
        EXPECT_EQ(token.size(), 16u) << run.out;
        EXPECT_EQ(run.out, std::string(kSourceText) + "token " + token +
                               "\n"
                               "token file 0 640\n"
                               "path " +
                               binDir() +
                               "\n"
                               "tmp 0\n"
                               "env unset\n"
                               "uid 0\n"
                               "hosts unchanged\n");
        EXPECT_EQ(run.err.find(token), std::string::npos) << "the token was shown: " << run.err;
        EXPECT_NE(run.err.find(std::string("scratch copy of ") + kSource), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("it is removed when the sandbox ends"), std::string::npos);
    }

    std::string hostsBefore_;
};

TEST_F(CliSandboxTest, CommandRunsOnAScratchCopyWithAFreshToken) {
    const std::vector<std::string> args = {"sandbox", "--services", kSource, "--", "sh", "-c", look()};
    const Finished first = runQeltcp(args, {"QEL_COPY_ACCESS_TOKEN=OutsideToken0123"});
    expectSandbox(first);
    const Finished second = runQeltcp(args);
    expectSandbox(second);
    EXPECT_NE(tokenOf(first.out), tokenOf(second.out));
}

TEST_F(CliSandboxTest, HoldsTheMachinesPortPolicy) {
    const std::string policy = CAPROIFTCP_POLICY_FILE;
    ASSERT_EQ(policy.compare(0, 9, "/etc/qel/"), 0) << policy;
    ASSERT_TRUE(mkdir("/etc/qel", 0755) == 0 || errno == EEXIST) << std::strerror(errno);
    writeFile(policy, "avoid-ports = 50000-50009\n");
    const Finished run = runQeltcp({"sandbox", "--", "qeltcp", "gen", "db4"});
    unlink(policy.c_str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  port: 50010\n"), std::string::npos) << run.out;
    // Without one, none.
    const Finished plain = runQeltcp({"sandbox", "--", "sh", "-c", "ls " + policy + " || echo none"});
    EXPECT_EQ(plain.out, "none\n") << plain.err;
}

TEST_F(CliSandboxTest, StartsFromTheMachinesFileAndKeepsTheScratchCopyOnRequest) {
    // The copy command's backup and lock of the machine stay outside.
    writeEtcFile("services-", "backup\n");
    writeEtcFile("services.lock", "");
    const Finished run = runQeltcp({"sandbox", "--keep", "/tmp/kept", "--", "sh", "-c",
                                    "cat /etc/services; ls /etc | grep services; "
                                    "echo 'extra 1/tcp' >> /etc/services"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "machine\t1/tcp\nservices\n");
    EXPECT_EQ(readFile("/etc/services-"), "backup\n");
    EXPECT_EQ(readFile("/tmp/kept/services"), "machine\t1/tcp\nextra 1/tcp\n");
    EXPECT_NE(run.err.find("kept as /tmp/kept/services"), std::string::npos) << run.err;
}

// Root's --keep below /tmp, where any user may have been first. A
// directory that is not root's own, or that others can write, or a path
// with a link on it, is refused before the sandbox starts; in root's own
// directory, whatever is at services but root's own file stays as it is,
// and the copy is kept beside it. Nothing is ever written through a link,
// and a FIFO does not hold qeltcp up.
struct KeepCase {
    const char* title;
    std::string prepare;  // shell commands, as root
    std::string keep;     // the --keep directory
    int status;
    std::string err;  // a part of standard error
    bool ran;         // whether the command inside ran
};

const KeepCase kKeepCases[] = {
    {"another user's directory with a link to root's file",
     "mkdir /tmp/keep && ln -s /tmp/victim /tmp/keep/services && chown -h -R 65534:65534 /tmp/keep", "/tmp/keep", 2,
     "refusing --keep /tmp/keep: it is nobody's, not root's", false},
    {"another user's directory with a FIFO",
     "mkdir /tmp/keep && mkfifo /tmp/keep/services && chown -R 65534:65534 /tmp/keep", "/tmp/keep", 2,
     "refusing --keep /tmp/keep: it is nobody's, not root's", false},
    {"a directory others can write", "mkdir -m 0777 /tmp/keep", "/tmp/keep", 2,
     "refusing --keep /tmp/keep: others can write it (mode 777)", false},
    {"a directory that is another user's link",
     "mkdir /tmp/real && ln -s /tmp/real /tmp/keep && chown -h 65534 /tmp/keep", "/tmp/keep", 2,
     "refusing --keep /tmp/keep: a symbolic link is on its way", false},
    {"a directory behind a link", "mkdir /tmp/real && ln -s /tmp/real /tmp/keep", "/tmp/keep/sub/", 2,
     "refusing --keep /tmp/keep/sub/: a symbolic link is on its way", false},
    {"root's directory with a link in it", "mkdir /tmp/keep && ln -s /tmp/victim /tmp/keep/services", "/tmp/keep", 0,
     "the scratch copy is kept as /tmp/keep/services.qeltcp-", true},
    {"root's directory with a FIFO in it", "mkdir /tmp/keep && mkfifo /tmp/keep/services", "/tmp/keep", 0,
     ", not as /tmp/keep/services, which is not a regular file", true},
    {"root's directory with another user's file in it",
     "mkdir /tmp/keep && echo theirs > /tmp/keep/services && chown 65534 /tmp/keep/services", "/tmp/keep", 0,
     ", not as /tmp/keep/services, which is nobody's file", true},
    {"root's directory with an earlier copy of root's", "mkdir /tmp/keep && echo earlier > /tmp/keep/services",
     "/tmp/keep", 0, "qeltcp sandbox: the scratch copy is kept as /tmp/keep/services\n", true},
};

class KeepFixture : public CliSandboxTest {
protected:
    void TearDown() override {
        EXPECT_EQ(system("rm -rf /tmp/keep /tmp/real /tmp/victim /tmp/ran"), 0);
        CliSandboxTest::TearDown();
    }
};

class KeepTest : public KeepFixture, public testing::WithParamInterface<KeepCase> {};

// What is at path, without opening anything but a regular file.
std::string contentOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "(nothing)";
    if (S_ISLNK(st.st_mode)) return "(a link)";
    return S_ISREG(st.st_mode) ? readFile(path) : "(not a file)";
}

TEST_P(KeepTest, WritesOnlyIntoTheCallersOwnDirectoryAndFile) {
    const KeepCase& c = GetParam();
    writeFile("/tmp/victim", "root's own\n");
    ASSERT_EQ(system(c.prepare.c_str()), 0);
    const std::string before = contentOf("/tmp/keep/services");
    const Finished done = finishedOf(run(qeltcpCommand({"sandbox", "--services", kSource, "--keep", c.keep, "--", "sh",
                                                        "-c", "echo 'ran 1/tcp' >> /etc/services"}),
                                         std::chrono::seconds(10)));
    EXPECT_EQ(done.status, c.status) << done.err;
    EXPECT_NE(done.err.find(c.err), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find("scratch copy of") != std::string::npos, c.ran) << done.err;
    EXPECT_EQ(readFile("/tmp/victim"), "root's own\n");
    if (!c.ran) return;
    // Kept as services, or beside what was there, which stays.
    const std::string kept = std::string(kSourceText) + "ran 1/tcp\n";
    if (c.err.find("kept as /tmp/keep/services\n") != std::string::npos) {
        EXPECT_EQ(contentOf("/tmp/keep/services"), kept);
    } else {
        EXPECT_EQ(contentOf("/tmp/keep/services"), before);
        ASSERT_EQ(system("cat /tmp/keep/services.qeltcp-* > /tmp/ran"), 0);
        EXPECT_EQ(readFile("/tmp/ran"), kept);
    }
}

INSTANTIATE_TEST_SUITE_P(, KeepTest, testing::ValuesIn(kKeepCases), ByTitle());

// Where the kernel has no openat2 (or a seccomp filter refuses it), the
// walk that stands in for it refuses the same links and keeps the same
// copy.
TEST_F(KeepFixture, WithoutOpenat2TheWalkDoesTheSame) {
    ASSERT_EQ(system("mkdir /tmp/real && ln -s /tmp/real /tmp/keep"), 0);
    const auto sandbox = [](const std::string& keep) {
        const std::vector<std::string> argv =
            underStrace({"-e", "inject=openat2:error=ENOSYS"},
                        {qeltcpPath(), "sandbox", "--services", kSource, "--keep", keep, "--", "true"});
        return runProgram(argv[0], {argv.begin() + 1, argv.end()});
    };
    const Finished refused = sandbox("/tmp/keep/sub");
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("refusing --keep /tmp/keep/sub: a symbolic link is on its way"), std::string::npos)
        << refused.err;
    const Finished kept = sandbox("/tmp/real/sub");
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(readFile("/tmp/real/sub/services"), kSourceText);
}

// An administrator who unmounts what the sandbox put in place finds empty
// directories, and what they write goes nowhere: TearDown finds this
// program's /etc/services, /etc/hosts and /tmp as they were. (One unmount
// each, so that even a sandbox that failed would show this program's
// files, and never the machine's below them.)
TEST_F(CliSandboxTest, UnmountingInsideLeavesTheMachinesFilesAlone) {
    const Finished run = runQeltcp({"sandbox", "--", "sh", "-c",
                                    "umount -l /etc/hosts && echo 'x' >> /etc/hosts && cat /etc/hosts && "
                                    "umount -l /etc && umount -l /tmp && umount -l /dev && ls -A /etc /tmp /dev; "
                                    "echo 'extra 1/tcp' >> /etc/services; echo x >> /etc/hosts; echo x >> " +
                                        std::string(kSource) + "; exit 3"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "x\n/dev:\n\n/etc:\n\n/tmp:\n") << run.err;
    for (const char* path : {"/etc/services", "/etc/hosts", kSource}) {
        const std::string refused = std::string("cannot create ") + path + ": Read-only file system";
        EXPECT_NE(run.err.find(refused), std::string::npos) << run.err;
    }
}

// What the plug-in's writer does, by hand: a copy in /tmp, installed by
// the copy command with the sandbox's token.
TEST_F(CliSandboxTest, TheCopyCommandInstallsWithTheSandboxesToken) {
    const Finished run = runQeltcp({"sandbox", "--services", kSource, "--keep", "/tmp/installed", "--", "sh", "-c",
                                    "cp /etc/services /tmp/services.1 && echo 'qelcx 50000/tcp' >> /tmp/services.1 && "
                                    "qelcacpy $(cat /etc/qel/copy-access-token) /tmp/services.1 && "
                                    "getent services qelcx/tcp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "qelcx                 50000/tcp\n");
    EXPECT_EQ(readFile("/tmp/installed/services"), std::string(kSourceText) + "qelcx 50000/tcp\n");
}

// This program's sandbox has no /dev/log of the machine's: a logger
// listening there stands in for the machine's, as a sandbox entered from
// here sees the machine.
class MachineLoggerTest : public CliSandboxTest {
protected:
    void SetUp() override {
        CliSandboxTest::SetUp();
        ASSERT_EQ(logger_.error(), "");
    }
    FakeSyslog logger_;
};

// The copy command's audit line of an install in qeltcp sandbox, logged
// to the machine, would say that the machine's services file changed.
TEST_F(MachineLoggerTest, NothingLoggedInQeltcpSandboxReachesIt) {
    syslog(LOG_AUTHPRIV | LOG_NOTICE, "qeltest: logged here");
    closelog();
    EXPECT_EQ(logger_.take().size(), 1u) << "a line logged here does not reach the logger";

    const Finished run = runQeltcp(
        {"sandbox", "--services", kSource, "--", "sh", "-c", "qeltcp add db9 qelcdb9 50009 && cat /etc/services"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("qelcdb9 "), std::string::npos) << run.out;
    for (const SyslogMessage& message : logger_.take()) ADD_FAILURE() << "delivered: " << message.raw;
}

// The lines that reach the logger from a process in a sandbox of the test
// programs' kind, entered from here, which logs one.
std::size_t linesFromASandbox(FakeSyslog& logger, bool machineLogger) {
    const pid_t child = fork();
    if (child == 0) {
        qel::sandbox::Options options = sandboxOptions();
        options.machineLogger = machineLogger;
        if (!qel::sandbox::enter(options).empty()) _exit(1);
        syslog(LOG_AUTHPRIV | LOG_NOTICE, "qeltest: logged in a sandbox");
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0) << "the sandbox could not be entered";
    return logger.take().size();
}

TEST_F(MachineLoggerTest, NothingLoggedInTheTestsSandboxReachesIt) {
    EXPECT_EQ(linesFromASandbox(logger_, true), 1u) << "with the machine's logger kept, the line is lost";
    EXPECT_EQ(linesFromASandbox(logger_, false), 0u);
}

// How the sandbox and the commands end when what they need is not there.
struct Failure {
    const char* title;
    std::vector<std::string> args;
    bool servicesIsADirectory;
    int status;
    std::string err;  // a part of standard error
    std::string out;  // a part of standard output
    // strace options that make a call fail, where the cause is one the
    // test cannot set up for real (this program's root is a mount's own).
    std::vector<std::string> inject = {};
};

const Failure kFailures[] = {
    {"a command ended by a signal", {"sandbox", "--", "sh", "-c", "kill -TERM $$"}, false, 128 + SIGTERM, "", ""},
    {"a --keep directory that cannot be made",
     {"sandbox", "--keep", "/proc/qeltcp/keep"},
     false,
     2,
     "qeltcp sandbox: cannot make the directory /proc/qeltcp/keep",
     ""},
    {"a --services file that cannot be read",
     {"sandbox", "--services", "/nonexistent"},
     false,
     2,
     "qeltcp sandbox: cannot read services file /nonexistent",
     ""},
    {"a dry run without a services file to copy",
     {"delete", "--dry-run", "qelcx"},
     true,
     4,
     "qeltcp delete: cannot read /etc/services: Is a directory",
     ""},
    {"show without a services file",
     {"show", "qelcx"},
     true,
     4,
     "qeltcp show: cannot read /etc/services: Is a directory",
     ""},
    {"an edit without a services file",
     {"delete", "qelcx"},
     true,
     4,
     "qeltcp delete: cannot read /etc/services: Is a directory",
     ""},
    {"a root that is not a mount's own, as in a chroot",
     {"sandbox", "--", "true"},
     false,
     4,
     "cannot set up the sandbox: making the new root the root (which needs the present root to be "
     "a mount's own, not a directory of one, as in a chroot): Invalid argument",
     "",
     {"-e", "inject=pivot_root:error=EINVAL"}},
};

class FailureTest : public CliSandboxTest, public testing::WithParamInterface<Failure> {
protected:
    void TearDown() override {
        if (GetParam().servicesIsADirectory) {
            EXPECT_EQ(rmdir("/etc/services"), 0);
            writeEtcFile("services", "machine\t1/tcp\n");
        }
        CliSandboxTest::TearDown();
    }
};

TEST_P(FailureTest, EndsWithItsStatusAndSaysWhy) {
    const Failure& c = GetParam();
    if (c.servicesIsADirectory) {
        ASSERT_EQ(unlink("/etc/services"), 0);
        ASSERT_EQ(mkdir("/etc/services", 0755), 0);
    }
    std::vector<std::string> argv = {qeltcpPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (!c.inject.empty()) argv = underStrace(c.inject, argv);
    const Finished run = runProgram(argv[0], {argv.begin() + 1, argv.end()});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(, FailureTest, testing::ValuesIn(kFailures), ByTitle());

// After "--" every argument is the command's, "-h" too.
TEST_F(CliSandboxTest, TheCommandGetsItsArgumentsAsGiven) {
    const Finished run = runQeltcp({"sandbox", "--", "echo", "-h", "--help", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "-h --help --json\n");
}

TEST_F(CliSandboxTest, ACommandThatCannotRunEndsTheSandboxWith127) {
    const Finished run = runQeltcp({"sandbox", "--", "/nonexistent/command"});
    EXPECT_EQ(run.status, 127);
    EXPECT_NE(run.err.find("cannot run /nonexistent/command"), std::string::npos) << run.err;
}

// A qeltcp that lies under /tmp (in a clone there, say) keeps its own tree
// visible in the sandbox's private /tmp, with its plug-in and copy command.
TEST_F(CliSandboxTest, AQeltcpUnderTmpKeepsItsTree) {
    const std::string plugin = CAPROIFTCP_QELTCP_PLUGIN;
    if (plugin[0] == '/') {
        GTEST_SKIP() << "this build's qeltcp loads " << plugin << " by an absolute path, so its tree does not move";
    }
    const std::string bin = qeltcpPath().substr(0, qeltcpPath().rfind('/'));
    const std::string lib = std::filesystem::path("/tmp/tree/bin/" + plugin).parent_path().lexically_normal();
    ASSERT_EQ(system(("mkdir -p /tmp/tree/bin " + lib + " && cp " + bin + "/qeltcp " + bin +
                      "/qelcacpy /tmp/tree/bin/ && cp " + pluginDir() + "/libcaproiftcp.so " + pluginDir() +
                      "/libqel.so.1 " + lib + "/")
                         .c_str()),
              0);
    const Finished run =
        runProgram("/tmp/tree/bin/qeltcp",
                   {"sandbox", "--", "sh", "-c", "command -v qelcacpy && qeltcp explain add 512 >/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "/tmp/tree/bin/qelcacpy\n");
}

// A dry run predicts with the operations built into qeltcp; with another
// plug-in than the one installed with it, it says so and how to try that one.
TEST_F(CliSandboxTest, ADryRunWithAnotherPluginSaysWhoseOperationsPredict) {
    const std::string lib = pluginDir();
    ASSERT_EQ(
        system(
            ("mkdir -p /tmp/plugin && cp " + lib + "/libcaproiftcp.so " + lib + "/libqel.so.1 /tmp/plugin/").c_str()),
        0);
    const std::vector<std::string> change = {"change", "--dry-run", "qelcx", "1", "qelcx", "2"};
    std::vector<std::string> args = {"--plugin", "/tmp/plugin/libcaproiftcp.so"};
    args.insert(args.end(), change.begin(), change.end());
    const Finished run = runQeltcp(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("predicted with the operations built into this qeltcp"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("qeltcp sandbox -- qeltcp --plugin /tmp/plugin/libcaproiftcp.so ..."), std::string::npos)
        << run.out;
    // With the plug-in installed with qeltcp there is nothing to say.
    EXPECT_EQ(runQeltcp(change).out.find("predicted"), std::string::npos);
}

// Whether the user may make a user namespace here; some systems forbid it.
bool userNamespacesFor(unsigned uid) {
    const pid_t child = fork();
    if (child == 0) {
        const bool ok = setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0 && unshare(CLONE_NEWUSER) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(CliSandboxTest, WorksTheSameForAnOrdinaryUser) {
    QELTEST_NEED(getuid() == 0, "only root can run a program as another user");
    QELTEST_NEED(userNamespacesFor(kNobody),
                 "user namespaces are closed to users here (sysctl user.max_user_namespaces)");
    QELTEST_NEED(runProgramAs(kNobody, qeltcpPath(), {"--version"}).status == 0,
                 "the build tree is not open to user "
                     << kNobody << " (it lies below a directory that others cannot enter: clone it where they can)");
    expectSandbox(runProgramAs(kNobody, qeltcpPath(), {"sandbox", "--services", kSource, "--", "sh", "-c", look()}));
}

}  // namespace
