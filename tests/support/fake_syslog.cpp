// The fake system logger: a socket at the sandbox's /dev/log.
#include "fake_syslog.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qeltest {
namespace {

constexpr const char* kDevLog = "/dev/log";

// Not owned: whoever calls setSyslog() keeps the logger alive for as long as it is set here.
FakeSyslog* theSyslog = nullptr;

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// "<PRI>Mmm dd hh:mm:ss TAG: TEXT"; the time stamp may be left out.
SyslogMessage parse(const std::string& raw) {
    // Parsing stops at the first part that does not fit and leaves the later fields at their
    // defaults, while raw holds the whole message in every case.
    SyslogMessage message;
    message.raw = raw;
    const std::size_t close = raw.find('>');
    if (raw.empty() || raw[0] != '<' || close == std::string::npos) return message;
    const int pri = std::atoi(raw.substr(1, close - 1).c_str());
    // The number is the facility times 8 plus the severity: "<86>" gives 86 >> 3 = 10 and 86 & 7 =
    // 6.
    message.facility = pri >> 3;
    message.severity = pri & 7;
    std::string rest = raw.substr(close + 1);
    // The stamp is known by its fixed layout: in "Jan  2 03:04:05 " the blanks stand at 3, 6 and
    // 15 and the colons at 9 and 12, 16 characters in all. The size test comes first so that these
    // indexes exist.
    if (rest.size() > 16 && rest[3] == ' ' && rest[6] == ' ' && rest[9] == ':' && rest[12] == ':' && rest[15] == ' ') {
        rest = rest.substr(16);
    }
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
    if (!listen()) error_ = failure("cannot listen on /dev/log");
}

FakeSyslog::~FakeSyslog() {
    if (socket_ >= 0) close(socket_);
    // Closing a socket leaves its name in the file system, and a later bind to that name would
    // fail with EADDRINUSE.
    unlink(kDevLog);
}

bool FakeSyslog::listen() {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kDevLog);
    // Non-blocking, so that take() comes to an end on an empty queue and does not wait for a
    // message.
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The umask may have taken write permission from the new socket file, and a sender without
    // privileges needs it to connect; hence the chmod after the bind.
    return socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           chmod(kDevLog, 0666) == 0;
}

std::vector<SyslogMessage> FakeSyslog::take() {
    std::vector<SyslogMessage> messages;
    if (socket_ < 0) return messages;
    std::string buffer(65536, '\0');
    for (;;) {
        const ssize_t n = recv(socket_, &buffer[0], buffer.size(), 0);
        // Only a negative result ends the loop, as an empty datagram gives 0 with more messages
        // perhaps behind it.
        if (n < 0) break;
        SyslogMessage message = parse(buffer.substr(0, static_cast<std::size_t>(n)));
        // Filler of fillQueue().
        if (message.raw != "filler") messages.push_back(message);
    }
    return messages;
}

void FakeSyslog::stopListening() {
    // Messages not yet taken are lost with the socket.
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
    // The sender does not block, so a full queue makes send fail and ends the loop; a blocking one
    // would hang here. What was queued stays with the receiver after the sender closes.
    while (send(sender, "filler", 6, 0) == 6) {
    }
    close(sender);
}

}  // namespace qeltest
