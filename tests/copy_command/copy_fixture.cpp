// The copy command's fixture.
#include "copy_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "fake_syslog.h"
#include "sandbox_env.h"

namespace qeltest {

// The last line must stay without a newline: baseWithLine and the crash tests supply it themselves
// before the line they add.
const std::string kBaseServices =
    "# Network services, Internet style\n"
    "tcpmux          1/tcp                           # TCP port service multiplexer\n"
    "echo            7/tcp\n"
    "echo            7/udp\n"
    "\n"
    "ssh             22/tcp                          # SSH Remote Login Protocol\n"
    "qelcinst1       50000/tcp                       # database server instance, a very long comment "
    "that goes on past the hundred and thirty-two characters of a line field\n"
    "http            80/tcp          www             # WorldWideWeb HTTP";

const std::string kEarlierServices = "# an earlier services file\necho 7/tcp\n";

// Because lstat does not follow links, a dangling symbolic link counts as existing. Every failure
// of lstat reads as absent, not only a missing file.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool otherIdsMapped() {
    const std::string probe = "/tmp/qeltest-chown";
    writeFile(probe, "");
    // Only a real attempt tells: chown fails both without the privilege and where id 1234 has no
    // mapping.
    const bool mapped = chown(probe.c_str(), 1234, 1234) == 0;
    unlink(probe.c_str());
    return mapped;
}

struct stat statOf(const std::string& path) {
    struct stat st = {};
    if (lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot examine " + path);
    return st;
}

namespace {

void removeCopies() {
    DIR* dir = opendir("/tmp");
    if (dir == nullptr) throw std::runtime_error("cannot list /tmp");
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        // Names are gathered first and removed after closedir, so that the listing is not changed
        // while it is being read.
        const std::string name = entry->d_name;
        if (name.rfind("services.", 0) == 0) names.push_back("/tmp/" + name);
    }
    closedir(dir);
    for (const std::string& path : names) {
        if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    }
}

}  // namespace

void removeEtcEntry(const std::string& path) {
    // A failure other than a missing entry is taken for a directory, which unlink refuses. The
    // result of rmdir is ignored, so a directory with contents stays.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) rmdir(path.c_str());
}

void CopyCommandTest::SetUp() {
    // Removal comes before the writes so that no link, directory, owner or mode from an earlier
    // test survives at these paths. It also parts the services file from a backup hard-linked to
    // it, so the writes below reach two separate files.
    for (const char* path : {"/etc/services+", "/etc/services-+", "/etc/services.lock", kServices, kTokenFile}) {
        removeEtcEntry(path);
    }
    writeFile(kTokenFile, std::string(kToken) + "\n", 0640);
    writeFile(kServices, kBaseServices, 0644);
    writeFile(kBackup, kEarlierServices, 0644);
    removeCopies();
    // Whatever earlier tests logged.
    if (syslog() != nullptr) syslog()->take();
}

std::string CopyCommandTest::writeCopy(int number, const std::string& text, mode_t mode) {
    const std::string path = "/tmp/services." + std::to_string(number);
    writeFile(path, text, mode);
    return path;
}

// The first newline ends the base's unfinished http line: "new 1/tcp" is appended as "\nnew
// 1/tcp\n". Without it the text would run into that line's comment.
std::string CopyCommandTest::baseWithLine(const std::string& line) { return kBaseServices + "\n" + line + "\n"; }

std::vector<std::string> CopyCommandTest::commandLine(const std::string& path, const std::string& token) {
    return {kQelcacpy, token, path};
}

Outcome CopyCommandTest::install(const std::string& path, const std::string& token) {
    return run({commandLine(path, token)});
}

Outcome CopyCommandTest::installUnder(const std::vector<std::string>& straceOptions, const std::string& path) {
    return run({underStrace(straceOptions, commandLine(path))});
}

std::vector<std::string> workFilesLeft() {
    std::vector<std::string> left;
    for (const char* path : {"/etc/services+", "/etc/services-+"}) {
        if (exists(path)) left.push_back(path);
    }
    return left;
}

// Blocks until the lock is free. The lock belongs to the open file, so O_CLOEXEC keeps programs
// the test starts from inheriting it and holding it on.
HeldLock::HeldLock() : fd_(open("/etc/services.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot take the installers' lock");
}

HeldLock::~HeldLock() { close(fd_); }

pid_t traceeOf(pid_t pid) {
    pid_t child = 0;
    // strace starts a short-lived probe of its own before the command.
    waitFor([&] {
        std::istringstream children(
            readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
        while (children >> child) {
            if (runsProgram(child, kQelcacpy)) return true;
        }
        // Otherwise a wait that times out would return the last process looked at, such as the
        // probe, instead of 0.
        child = 0;
        return false;
    });
    return child;
}

bool waitUntilWaitingForLock(pid_t pid) {
    // Until it has run qelcacpy, the child holds the test's own descriptors.
    return waitFor([&] { return runsProgram(pid, kQelcacpy) && hasOpen(pid, "/etc/services.lock"); });
}

Outcome installWhileReplaced(const std::string& path, const std::string& theirs) {
    // The new file is held open for a while, then the link waits a second.
    const std::vector<std::string> slow = {"-e", "inject=fsync:delay_enter=300000:when=1", "-e",
                                           "inject=link,linkat:delay_enter=1000000"};
    // Delays are in microseconds: the first fsync is held for 0.3 s, long enough to see the work
    // file open, and the link for 1 s. Seeing the file closed again places the write of theirs
    // inside that second.
    Running installer(Command(underStrace(slow, {kQelcacpy, kToken, path})));
    const pid_t command = traceeOf(installer.pid());
    // These checks do not stop the function, which has to return an Outcome, so the installer is
    // finished even when one fails.
    EXPECT_NE(command, 0);
    EXPECT_TRUE(waitFor([&] { return hasOpen(command, "/etc/services+"); }));
    EXPECT_TRUE(waitFor([&] { return !hasOpen(command, "/etc/services+"); }));
    writeFile(kServices, theirs);
    return installer.finish();
}

void expectUntouched() {
    EXPECT_EQ(readFile(kServices), kBaseServices);
    EXPECT_EQ(readFile(kBackup), kEarlierServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

void expectReason(const Outcome& outcome, const std::string& fragment) {
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("qelcacpy: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(fragment), std::string::npos) << outcome.err;
    // On empty text, size() - 1 wraps round to npos, which is also what find returns, so the
    // one-line check below would pass.
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "not one line: " << outcome.err;
}

}  // namespace qeltest
