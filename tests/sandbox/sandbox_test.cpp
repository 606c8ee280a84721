// Nothing a process does inside the sandbox reaches the files outside it,
// not even after it unmounts the sandbox's /etc, /tmp, /dev or an entry
// bound into /etc, as often as it likes. The machine here is this
// program's own sandbox: a sandbox entered from it sees this one's /etc,
// /tmp and /dev as the machine's, and this program looks at them from
// outside afterwards. Sentinel files there, owned by the user inside, would
// take any write that reached them. The process inside only ever appends
// to files of the sentinels' names, which it never creates: should the
// sandbox fail, what it reaches below this program's sandbox, the real
// machine's directories, has no such files, and nothing there changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "case_names.h"
#include "common/descriptor_io.h"
#include "requirements.h"
#include "sandbox.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

constexpr const char* kMachine = "machine\n";
constexpr const char* kKept = "/tmp/qeltest-kept";
constexpr const char* kBacking = "/tmp/qeltest-backing";
// A kept directory below one that only root may enter, as a checkout below
// a home directory of mode 0700 is: an ordinary user cannot reach it, and
// the sandbox passes it over for them.
constexpr const char* kPrivate = "/tmp/qeltest-private";
constexpr const char* kKeptPrivate = "/tmp/qeltest-private/kept";
constexpr uid_t kNobody = 65534;
constexpr int kRounds = 3;
// The machine's files a process inside must not reach; the first is bound
// into the sandbox's /etc, the others are hidden by its /tmp and /dev.
const char* const kSentinels[] = {"/etc/qeltest-sentinel", "/tmp/qeltest-sentinel", "/dev/qeltest-sentinel"};

struct Layout {
    const char* title;
    bool unprivileged;  // entered by an ordinary user, in a user namespace
    bool backing;       // the scratch /etc and /tmp on a directory outside
    bool machineLogger;
};

const Layout kLayouts[] = {
    {"as root", false, false, false},
    {"on a backing directory", false, true, false},
    {"with the machine's /dev", false, false, true},
    {"as an ordinary user", true, false, false},
};

// Appends to path, never making it; what that came to, as words for the
// report.
std::string tryAppend(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const bool written = write(fd, "sandbox\n", 8) == 8;
    return close(fd) == 0 && written ? "written" : "not written";
}

// What the process inside sees at path and makes of a write there: one
// line "PATH: WHAT", which says so where it shows the machine's file.
std::string probe(const std::string& path) {
    const std::string seen = readFile(path) == kMachine ? " (the machine's file)" : "";
    return path + ": " + tryAppend(path) + seen + "\n";
}

// In a child: enters a sandbox of the layout from /tmp, unmounts what the
// broken test and a careless administrator would, and tries every way to
// the sentinels, by absolute path and from the working directory. Returns
// the child's report.
std::string unmountAndWriteInside(const Layout& layout, int* status) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        dup2(pipeFds[1], STDOUT_FILENO);
        qel::sandbox::Options options = sandboxOptions();
        options.keptTmpDirectories.push_back(kKept);
        options.keptTmpDirectories.push_back(kKeptPrivate);
        options.machineLogger = layout.machineLogger;
        if (layout.backing) options.backingDirectory = kBacking;
        if (chdir("/tmp") != 0) _exit(2);
        // Dumpable again, as a program that an ordinary user starts is: the
        // sandbox writes its user namespace's maps through /proc/self.
        if (layout.unprivileged && (setgid(kNobody) != 0 || setuid(kNobody) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0)) {
            _exit(3);
        }
        const std::string error = qel::sandbox::enter(options);
        if (!error.empty()) {
            std::printf("%s\n", error.c_str());
            std::fflush(stdout);
            _exit(4);
        }
        std::string report;
        for (const char* path : {"/etc/qeltest-sentinel", "qeltest-sentinel", "../etc/qeltest-sentinel"}) {
            report += probe(path);
        }
        for (int i = 0; i < 2; ++i) umount2("/etc/qeltest-sentinel", MNT_DETACH);
        report += "unmounted the entry\n" + probe("/etc/qeltest-sentinel");
        // Each round takes one more layer away, should there be layers.
        for (int round = 0; round < kRounds; ++round) {
            for (const char* mounted : {"/etc", "/tmp", "/dev"}) umount2(mounted, MNT_DETACH);
            report += "unmounted /etc, /tmp and /dev\n";
            for (const char* path : kSentinels) report += probe(path);
        }
        for (const char* path : {"qeltest-sentinel", "../etc/qeltest-sentinel"}) report += probe(path);
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
        _exit(0);
    }
    close(pipeFds[1]);
    // A failed read keeps what came before it, which the report shows.
    std::string report;
    caproiftcp::readWhole(pipeFds[0], caproiftcp::kNoReadLimit, &report);
    close(pipeFds[0]);
    waitpid(child, status, 0);
    return report;
}

// Whether an ordinary user here may make a user namespace, as the sandbox
// does for one.
bool ordinaryUsersGetUserNamespaces() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 && unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status == 0;
}

class SandboxTest : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        for (const char* path : kSentinels) {
            writeFile(path, kMachine, 0644);
            ASSERT_EQ(chown(path, kNobody, kNobody), 0) << path << ": " << std::strerror(errno);
        }
        ASSERT_EQ(mkdir(kKept, 0755), 0) << std::strerror(errno);
        ASSERT_EQ(mkdir(kBacking, 0755), 0) << std::strerror(errno);
        ASSERT_EQ(mkdir(kPrivate, 0700), 0) << std::strerror(errno);
        ASSERT_EQ(mkdir(kKeptPrivate, 0755), 0) << std::strerror(errno);
    }
    void TearDown() override {
        for (const char* path : kSentinels) {
            EXPECT_EQ(readFile(path), kMachine) << path << " was changed from inside";
            unlink(path);
        }
        std::filesystem::remove_all(kKept);
        std::filesystem::remove_all(kBacking);
        std::filesystem::remove_all(kPrivate);
    }
};

TEST_P(SandboxTest, UnmountingInsideRevealsNothingOfTheMachine) {
    const Layout& layout = GetParam();
    if (layout.unprivileged) {
        QELTEST_NEED(getuid() == 0 && ordinaryUsersGetUserNamespaces(),
                     "needs root outside a user namespace, and user namespaces for ordinary users "
                     "(sysctl kernel.unprivileged_userns_clone=1)");
    }
    int status = -1;
    const std::string report = unmountAndWriteInside(layout, &status);
    ASSERT_EQ(status, 0) << report;
    // The machine's entry bound into /etc is read-only, and shows only
    // there; an empty file of the sandbox's lies below it. The working
    // directory is the sandbox's /tmp, which stays, unmounted, without a
    // way up; and below the sandbox's /etc, /tmp and /dev are empty
    // directories.
    std::string expected =
        "/etc/qeltest-sentinel: Read-only file system (the machine's file)\n"
        "qeltest-sentinel: No such file or directory\n"
        "../etc/qeltest-sentinel: Read-only file system (the machine's file)\n"
        "unmounted the entry\n"
        "/etc/qeltest-sentinel: written\n";
    for (int round = 0; round < kRounds; ++round) {
        expected += "unmounted /etc, /tmp and /dev\n";
        for (const char* path : kSentinels) expected += std::string(path) + ": No such file or directory\n";
    }
    expected +=
        "qeltest-sentinel: No such file or directory\n"
        "../etc/qeltest-sentinel: No such file or directory\n";
    EXPECT_EQ(report, expected);
}

INSTANTIATE_TEST_SUITE_P(, SandboxTest, testing::ValuesIn(kLayouts), ByTitle());

// A backing directory that another user could have prepared is refused
// before anything is made in it, and the process stays outside.
struct Backing {
    const char* title;
    std::string prepare;  // shell commands, as root
    std::string error;    // enter()'s sentence, after its start
};

const Backing kBackings[] = {
    {"another user's", "mkdir /tmp/qeltest-backing && chown 65534 /tmp/qeltest-backing",
     "/tmp/qeltest-backing is not a directory of the caller's own that no one else can write: "
     "Operation not permitted"},
    {"one others can write", "mkdir -m 0777 /tmp/qeltest-backing",
     "/tmp/qeltest-backing is not a directory of the caller's own that no one else can write: "
     "Operation not permitted"},
    {"another user's link to a directory of root's",
     "mkdir /tmp/qeltest-real && ln -s /tmp/qeltest-real /tmp/qeltest-backing && chown -h 65534 /tmp/qeltest-backing",
     "opening /tmp/qeltest-backing (a symbolic link is on its way): Too many levels of symbolic links"},
};

class BackingTest : public testing::TestWithParam<Backing> {
protected:
    void TearDown() override { EXPECT_EQ(system("rm -rf /tmp/qeltest-backing /tmp/qeltest-real"), 0); }
};

TEST_P(BackingTest, IsRefusedUnlessTheCallersOwn) {
    ASSERT_EQ(system(GetParam().prepare.c_str()), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        qel::sandbox::Options options = sandboxOptions();
        options.backingDirectory = kBacking;
        const std::string error = qel::sandbox::enter(options);
        _exit(write(pipeFds[1], error.data(), error.size()) == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string error;
    caproiftcp::readWhole(pipeFds[0], caproiftcp::kNoReadLimit, &error);
    close(pipeFds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(error, "cannot set up the sandbox: " + GetParam().error);
    EXPECT_EQ(system("test -z \"$(find /tmp/qeltest-backing/ /tmp/qeltest-real/ -mindepth 1 2>/dev/null)\""), 0)
        << "made something in it";
}

INSTANTIATE_TEST_SUITE_P(, BackingTest, testing::ValuesIn(kBackings), ByTitle());

}  // namespace
