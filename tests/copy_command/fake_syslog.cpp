// The fake system logger: a private /dev and a socket at /dev/log.
#include "fake_syslog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qeltest {
namespace {

// Rebuilds /dev as a tmpfs holding the machine's entries except log, then binds a datagram socket
// at that free name. Messages wait in the socket's queue until take() drains and parses them. A
// socket_ of -1 means nobody listens, and stopListening() and listenAgain() switch between the two
// states.
constexpr const char* kDevLog = "/dev/log";
// The machine's /dev, reachable here while the private one is filled.
constexpr const char* kHostDev = "/tmp/qeltest-host-dev";

// Not owned: setSyslog() only stores the pointer, so whoever sets it keeps the object alive while
// syslog() is in use.
FakeSyslog* theSyslog = nullptr;

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// The entry `name` of the machine's /dev, at the same place in the new one.
std::string copyEntry(const std::string& name) {
    const std::string from = std::string(kHostDev) + "/" + name;
    const std::string to = "/dev/" + name;
    struct stat st;
    // lstat does not follow links, so a link is copied as a link with the same target text and
    // then resolves inside the new /dev.
    if (lstat(from.c_str(), &st) != 0) return failure("cannot examine /dev/" + name);
    if (S_ISLNK(st.st_mode)) {
        // readlink writes no terminator; the zeroed array and the byte held back supply it.
        char target[4096] = {};
        if (readlink(from.c_str(), target, sizeof target - 1) < 0 || symlink(target, to.c_str()) != 0) {
            return failure("cannot copy the link /dev/" + name);
        }
        return "";
    }
    if (S_ISDIR(st.st_mode)) {
        if (mkdir(to.c_str(), 0755) != 0) return failure("cannot make /dev/" + name);
    } else {
        // A bind mount needs an existing target of the matching kind: a directory for a directory,
        // an empty file for a device node or anything else.
        const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return failure("cannot make /dev/" + name);
        close(fd);
    }
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("cannot bind /dev/" + name);
    }
    return "";
}

std::string buildDev() {
    // This bind must come before the tmpfs, which hides the machine's /dev from then on. MS_REC
    // brings along the mounts below it, such as /dev/pts.
    if (mkdir(kHostDev, 0755) != 0 || mount("/dev", kHostDev, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return failure("cannot reach the machine's /dev");
    }
    std::string error;
    if (mount("qeltest-dev", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) {
        error = failure("cannot mount a tmpfs on /dev");
    }
    DIR* dir = error.empty() ? opendir(kHostDev) : nullptr;
    if (error.empty() && dir == nullptr) error = failure("cannot list /dev");
    while (dir != nullptr && error.empty()) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        // Leaving out log keeps the name free for listen(), whose bind would fail on an existing
        // entry.
        if (name != "." && name != ".." && name != "log") error = copyEntry(name);
    }
    if (dir != nullptr) closedir(dir);
    // The entries bound into the new /dev are mounts of their own and outlive this one. The error
    // text was made earlier, so errno may change here.
    umount2(kHostDev, MNT_DETACH);
    rmdir(kHostDev);
    return error;
}

// "<PRI>Mmm dd hh:mm:ss TAG: TEXT"; the time stamp may be left out.
SyslogMessage parse(const std::string& raw) {
    SyslogMessage message;
    message.raw = raw;
    const std::size_t close = raw.find('>');
    if (raw.empty() || raw[0] != '<' || close == std::string::npos) return message;
    // The number is facility times 8 plus severity: <86> gives facility 10 and severity 6.
    const int pri = std::atoi(raw.substr(1, close - 1).c_str());
    message.facility = pri >> 3;
    message.severity = pri & 7;
    std::string rest = raw.substr(close + 1);
    // The stamp takes 15 characters and a space, as in "Jan  2 03:04:05 ", hence the 16. The size
    // test comes first so that the indexes stay in range.
    if (rest.size() > 16 && rest[3] == ' ' && rest[6] == ' ' && rest[9] == ':' && rest[12] == ':' &&
        rest[15] == ' ') {
        rest = rest.substr(16);
    }
    // The first ": " ends the tag, so later ones stay in the text. Without one, only raw, facility
    // and severity are set.
    const std::size_t colon = rest.find(": ");
    if (colon == std::string::npos) return message;
    message.tag = rest.substr(0, colon);
    message.text = rest.substr(colon + 2);
    return message;
}

}  // namespace

FakeSyslog* syslog() { return theSyslog; }
void setSyslog(FakeSyslog* logger) { theSyslog = logger; }

FakeSyslog::FakeSyslog() {
    error_ = buildDev();
    devMounted_ = true;
    if (error_.empty() && !listen()) error_ = failure("cannot listen on /dev/log");
}

FakeSyslog::~FakeSyslog() {
    if (socket_ >= 0) close(socket_);
    if (devMounted_) umount2("/dev", MNT_DETACH);
}

bool FakeSyslog::listen() {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kDevLog);
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The umask may narrow the mode bind gives the socket, and a sender needs write permission on
    // it, so the mode is set explicitly for callers without privileges.
    return socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           chmod(kDevLog, 0666) == 0;
}

std::vector<SyslogMessage> FakeSyslog::take() {
    std::vector<SyslogMessage> messages;
    if (socket_ < 0) return messages;
    std::string buffer(65536, '\0');
    for (;;) {
        // The socket is non-blocking, so an empty queue ends the loop with an error instead of
        // waiting.
        const ssize_t n = recv(socket_, &buffer[0], buffer.size(), 0);
        if (n < 0) break;
        SyslogMessage message = parse(buffer.substr(0, static_cast<std::size_t>(n)));
        // Filler of fillQueue().
        if (message.raw != "filler") messages.push_back(message);
    }
    return messages;
}

void FakeSyslog::stopListening() {
    // Closing a socket leaves its name behind, and a later bind to that name would fail. Messages
    // not yet taken are lost with the close.
    unlink(kDevLog);
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
}

void FakeSyslog::listenAgain() {
    if (socket_ < 0) listen();
}

void FakeSyslog::fillQueue() {
    const int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kDevLog);
    if (sender < 0 || connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (sender >= 0) close(sender);
        return;
    }
    // Being non-blocking, send fails once the queue is full, which ends the loop. The queued
    // datagrams stay after the sender closes, until take() removes them.
    while (send(sender, "filler", 6, 0) == 6) {
    }
    close(sender);
}

}  // namespace qeltest
