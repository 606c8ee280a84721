// The audit line, sent to /dev/log by the command itself: the C library's
// syslog blocks without limit when the logger's queue is full, and this
// command must never wait without a deadline. A datagram that cannot go at
// once is dropped.
//
//   <PRI>Mmm dd hh:mm:ss qelcacpy[PID]: user=NAME uid=N copy=PATH
//   outcome=installed|unchanged|refused status=N [reason="..."]
//   [commented="LINE"]... [appended="LINE"]... [more=N]
//
// Values in quotes are escaped (\", \\, \t, \xHH), so that no line of the
// file can break the audit line or pass for another entry of it.
#include "audit.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The caller's login name, or its number where it has none.
std::string callerName() {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(getuid());
}

const char* outcomeOf(int status) {
    if (status == kCopyInstalled) return "installed";
    if (status == kCopyUnchanged) return "unchanged";
    return "refused";
}

int severityOf(int status) {
    if (status == kCopyInstalled) return LOG_NOTICE;
    if (status == kCopyUnchanged) return LOG_INFO;
    return LOG_WARNING;
}

// The named lines, as many as fit; the others are counted.
void addLines(const UpdateShape& shape, std::string* body) {
    std::vector<std::string> entries;
    for (const std::string_view line : shape.commentedOut) entries.push_back(" commented=" + quoted(line));
    for (const std::string_view line : shape.added) entries.push_back(" appended=" + quoted(line));
    std::size_t named = 0;
    // Room is kept for the count.
    while (named < entries.size() && body->size() + entries[named].size() + 16 <= kMaxBody) {
        *body += entries[named++];
    }
    const std::size_t all = shape.commentedCount + shape.addedCount;
    if (named < all) *body += " more=" + std::to_string(all - named);
}

std::string messageOf(const AuditRecord& record) {
    std::string body = "user=" + callerName() + " uid=" + std::to_string(getuid());
    if (record.copyPath != nullptr) body += std::string(" copy=") + record.copyPath;
    body += std::string(" outcome=") + outcomeOf(record.status) + " status=" + std::to_string(record.status);
    if (record.reason[0] != '\0') body += " reason=" + quoted(record.reason);
    if (record.shape.safe) addLines(record.shape, &body);

    char stamp[32] = {};
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr || strftime(stamp, sizeof stamp, "%b %e %T ", &local) == 0) stamp[0] = '\0';
    return "<" + std::to_string(LOG_AUTHPRIV | severityOf(record.status)) + ">" + stamp + "qelcacpy[" +
           std::to_string(getpid()) + "]: " + body;
}

// Sends without waiting; a logger on a stream socket gets the line ended by
// a NUL, as the C library sends it there.
void sendToLogger(const std::string& message) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, kLogSocket, sizeof address.sun_path - 1);
    const auto* where = reinterpret_cast<const sockaddr*>(&address);
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        UniqueFd fd(socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.valid()) return;
        if (connect(fd.get(), where, sizeof address) != 0) {
            if (errno == EPROTOTYPE) continue;
            return;
        }
        const std::size_t size = message.size() + (type == SOCK_STREAM ? 1 : 0);
        const ssize_t sent = ::send(fd.get(), message.c_str(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
        (void)sent;
        return;
    }
}

}  // namespace

void writeAuditLine(const AuditRecord& record) { sendToLogger(messageOf(record)); }

}  // namespace qelcacpy
