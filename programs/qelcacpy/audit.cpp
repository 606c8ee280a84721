// The audit lines, sent to /dev/log by the command itself: the C library's
// syslog blocks without limit when the logger's queue is full, and this
// command must never wait without a deadline. A datagram that cannot go at
// once is dropped.
//
//   <PRI>Mmm dd hh:mm:ss qelcacpy[PID]: about to install: user=NAME uid=N
//   copy=PATH [commented="LINE"]... [appended="LINE"]... [more=N]
//
//   <PRI>Mmm dd hh:mm:ss qelcacpy[PID]: user=NAME uid=N [copy=PATH]
//   outcome=installed|unchanged|refused status=N [reason="..."]
//   [commented="LINE"]... [appended="LINE"]... [more=N]
//
// The first only for an install, before its rename; the lines are named
// once, in the first line where there is one. Values in quotes are escaped
// (\", \\, \t, \xHH), so that no line of the file can break the audit line
// or pass for another entry of it. Each line is built in a buffer of its
// own: a copy may comment out a line of 16 MiB, and a shortage of memory
// must not cost an install its line.
#include "audit.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "file_io.h"
#include "interface/result_codes.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyInstalled;
using caproiftcp::kCopyUnchanged;

constexpr const char* kLogSocket = "/dev/log";
// Well within what every logger takes in one datagram; lines beyond it are
// counted, not named.
constexpr std::size_t kMaxBody = 4096;
// Room for the priority, the time stamp and the tag before the body.
constexpr std::size_t kMaxHead = 64;

std::size_t quotedSize(std::string_view text) {
    std::size_t size = 2;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        size += c == '"' || c == '\\' || c == '\t' ? 2 : (u < 0x20 || u >= 0x7f ? 4 : 1);
    }
    return size;
}

// One line, built in place; what does not fit is cut off.
class Message {
public:
    void add(std::string_view text) {
        const std::size_t n = std::min(text.size(), sizeof bytes_ - size_);
        std::memcpy(bytes_ + size_, text.data(), n);
        size_ += n;
    }

    __attribute__((format(printf, 2, 3))) void addFormatted(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(bytes_ + size_, sizeof bytes_ - size_, format, args);
        va_end(args);
        if (n > 0) size_ = std::min(size_ + static_cast<std::size_t>(n), sizeof bytes_ - 1);
    }

    void addQuoted(std::string_view text) {
        add("\"");
        for (const char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                const char escaped[] = {'\\', c};
                add({escaped, 2});
            } else if (c == '\t') {
                add("\\t");
            } else if (u < 0x20 || u >= 0x7f) {
                addFormatted("\\x%02x", u);
            } else {
                add({&c, 1});
            }
        }
        add("\"");
    }

    // Begins the body: what follows counts against kMaxBody.
    void beginBody() { bodyStart_ = size_; }
    std::size_t bodySize() const { return size_ - bodyStart_; }
    std::string_view text() const { return {bytes_, size_}; }

private:
    char bytes_[kMaxHead + kMaxBody + 1] = {};
    std::size_t size_ = 0;
    std::size_t bodyStart_ = 0;
};

int severityOf(int status) {
    if (status == kCopyInstalled) return LOG_NOTICE;
    if (status == kCopyUnchanged) return LOG_INFO;
    return LOG_WARNING;
}

const char* outcomeOf(int status) {
    if (status == kCopyInstalled) return "installed";
    if (status == kCopyUnchanged) return "unchanged";
    return "refused";
}

void beginMessage(Message* message, int severity) {
    char stamp[32] = {};
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr || strftime(stamp, sizeof stamp, "%b %e %T ", &local) == 0)
        stamp[0] = '\0';
    message->addFormatted("<%d>%sqelcacpy[%ld]: ", LOG_AUTHPRIV | severity, stamp, static_cast<long>(getpid()));
    message->beginBody();
}

void addCaller(Message* message, const Caller& caller, const char* copyPath) {
    message->addFormatted("user=%s uid=%u", caller.name, static_cast<unsigned>(caller.uid));
    if (copyPath != nullptr) message->addFormatted(" copy=%s", copyPath);
}

// The lines commented out and added, each that fits; the others, passed
// over or only counted by the check, are counted.
void addLines(Message* message, const UpdateShape& shape) {
    std::size_t named = 0;
    for (const auto& [key, lines] :
         {std::pair{" commented=", &shape.commentedOut}, std::pair{" appended=", &shape.added}}) {
        for (const std::string_view line : *lines) {
            // Room is kept for the count.
            if (message->bodySize() + std::strlen(key) + quotedSize(line) + 16 > kMaxBody) continue;
            message->add(key);
            message->addQuoted(line);
            ++named;
        }
    }
    const std::size_t all = shape.commentedCount + shape.addedCount;
    if (named < all) message->addFormatted(" more=%zu", all - named);
}

// Sends without waiting; a logger on a stream socket gets the line ended by
// a NUL, as the C library sends it there.
void sendToLogger(std::string_view message) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, kLogSocket, sizeof address.sun_path - 1);
    const auto* where = reinterpret_cast<const sockaddr*>(&address);
    char withNul[kMaxHead + kMaxBody + 2];
    std::memcpy(withNul, message.data(), message.size());
    withNul[message.size()] = '\0';
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        UniqueFd fd(socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.valid()) return;
        if (connect(fd.get(), where, sizeof address) != 0) {
            if (errno == EPROTOTYPE) continue;
            return;
        }
        const std::size_t size = message.size() + (type == SOCK_STREAM ? 1 : 0);
        const ssize_t sent = ::send(fd.get(), withNul, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)sent;
        return;
    }
}

}  // namespace

Caller callerOfProcess() {
    Caller caller;
    caller.uid = getuid();
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(caller.uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        std::strlen(found->pw_name) < sizeof caller.name) {
        std::strcpy(caller.name, found->pw_name);
    } else {
        // The field holds the widest user id: nothing is cut.
        (void)std::snprintf(caller.name, sizeof caller.name, "%u", static_cast<unsigned>(caller.uid));
    }
    return caller;
}

void announceInstall(const Caller& caller, const char* copyPath, const UpdateShape& shape) {
    Message message;
    beginMessage(&message, LOG_NOTICE);
    message.add("about to install: ");
    addCaller(&message, caller, copyPath);
    addLines(&message, shape);
    sendToLogger(message.text());
}

void writeAuditLine(const AuditRecord& record) {
    Message message;
    beginMessage(&message, severityOf(record.status));
    addCaller(&message, record.caller, record.copyPath);
    message.addFormatted(" outcome=%s status=%d", outcomeOf(record.status), record.status);
    if (record.reason[0] != '\0') {
        message.add(" reason=");
        message.addQuoted(record.reason);
    }
    if (record.shape.safe && !record.announced) addLines(&message, record.shape);
    sendToLogger(message.text());
}

}  // namespace qelcacpy
