// The fake cache daemon's mounts, socket and command.
#include "fake_cache_daemon.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sandbox_env.h"

namespace qeltest {
namespace {

constexpr const char* kSbin = "/usr/local/sbin";
constexpr const char* kCommand = "/usr/local/sbin/nscd";
constexpr const char* kRecord = "/tmp/nscd.log";
constexpr const char* kExitFile = "/tmp/nscd.exit";
constexpr const char* kHangFile = "/tmp/nscd.hang";

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

FakeCacheDaemon::FakeCacheDaemon() {
    // These lie in /tmp, outside the two mounts, so they outlast the object; a record or a request
    // left by an earlier test would be taken for this one's.
    unlink(kRecord);
    unlink(kExitFile);
    unlink(kHangFile);
    char run[PATH_MAX];
    // /var/run is often a link to /run. The resolved path is what gets mounted over, and it is
    // kept in runDir_ so that the destructor unmounts the same directory.
    if (realpath("/var/run", run) == nullptr) {
        error_ = failure("no /var/run");
        return;
    }
    // Each flag notes a mount that succeeded, so after an early return the destructor undoes only
    // what was done. MS_NOEXEC must stay out of the flags, as the command is run from this mount.
    sbinMounted_ = mount("fake-sbin", kSbin, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
    if (!sbinMounted_) {
        error_ = failure(std::string("cannot mount a tmpfs on ") + kSbin);
        return;
    }
    runDir_ = run;
    runMounted_ = mount("fake-run", run, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
    if (!runMounted_) {
        error_ = failure(std::string("cannot mount a tmpfs on ") + run);
        return;
    }
    const std::string command = readFile(FAKE_NSCD_PATH);
    if (command.empty()) {
        error_ = failure(std::string("cannot read the daemon's command ") + FAKE_NSCD_PATH);
        return;
    }
    writeFile(kCommand, command, 0755);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/var/run/nscd/socket");
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The directory has to exist before bind can make the socket file in it. The socket is bound
    // but not listened on: it is there to be found, while a connect to it would be refused.
    if (mkdir("/var/run/nscd", 0755) != 0 || socket_ < 0 ||
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error_ = failure("cannot make the daemon's socket");
    }
}

FakeCacheDaemon::~FakeCacheDaemon() {
    if (socket_ >= 0) close(socket_);
    // MNT_DETACH takes the mount out of the tree at once even if a process still uses it, where a
    // plain unmount would fail with EBUSY.
    if (runMounted_) umount2(runDir_.c_str(), MNT_DETACH);
    if (sbinMounted_) umount2(kSbin, MNT_DETACH);
}

void FakeCacheDaemon::stopRunning() { unlink("/var/run/nscd/socket"); }

void FakeCacheDaemon::uninstall() { unlink(kCommand); }

void FakeCacheDaemon::failWith(int status) { writeFile(kExitFile, std::to_string(status) + "\n"); }

void FakeCacheDaemon::hang() { writeFile(kHangFile, ""); }

std::optional<std::map<std::string, std::string>> FakeCacheDaemon::record() const {
    std::ifstream in(kRecord);
    if (!in) return std::nullopt;
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        // Only the first equals sign separates, so "env=A=1" gives the key "env" and the value
        // "A=1". A line without one is skipped, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::vector<pid_t> FakeCacheDaemon::runningCommands() const {
    std::vector<pid_t> found;
    struct stat command;
    DIR* proc = opendir("/proc");
    // The command file's device and inode identify its processes, since an earlier test's command
    // had the same path on another mount. After uninstall() this stat fails, which is reported as
    // a test failure and not as "none running".
    if (proc == nullptr || stat(kCommand, &command) != 0) {
        if (proc != nullptr) closedir(proc);
        ADD_FAILURE() << "cannot look for the daemon's command";
        return found;
    }
    while (const dirent* entry = readdir(proc)) {
        // atoi gives 0 for entries such as "self" or "meminfo", so only process directories pass
        // the test below. A process that has ended meanwhile fails the stat and is passed over.
        const pid_t pid = std::atoi(entry->d_name);
        struct stat program;
        if (pid > 0 && stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &program) == 0 &&
            program.st_dev == command.st_dev && program.st_ino == command.st_ino) {
            found.push_back(pid);
            kill(pid, SIGKILL);
        }
    }
    closedir(proc);
    return found;
}

}  // namespace qeltest
