// One dump request a family on a NETLINK_SOCK_DIAG socket, filtered by the
// kernel to TCP sockets in the state LISTEN, and the answers read until
// NLMSG_DONE, each read waiting no later than the deadline.
#include "sock_diag.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qeltcp {
namespace {

using Clock = std::chrono::steady_clock;

struct DumpRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool sendDump(int fd, uint8_t family, uint32_t sequence) {
    DumpRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = 1U << TCP_LISTEN;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        const ssize_t n =
            sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
        if (n == static_cast<ssize_t>(sizeof message)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// Waits for the next answer until the deadline; false once it has passed.
bool awaitAnswer(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

enum class Parsed { kMore, kDone, kFailed };

// Netlink messages start on four-byte boundaries.
constexpr std::size_t aligned(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

// The ports of the answers in one datagram; kDone at the dump's end.
Parsed parseAnswers(const char* data, std::size_t size, uint32_t sequence, std::vector<uint32_t>* ports) {
    constexpr std::size_t kHeader = aligned(sizeof(nlmsghdr));
    std::size_t at = 0;
    while (size - at >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, data + at, sizeof header);
        if (header.nlmsg_len < kHeader || header.nlmsg_len > size - at) return Parsed::kFailed;
        const char* body = data + at + kHeader;
        const std::size_t bodySize = header.nlmsg_len - kHeader;
        at += aligned(header.nlmsg_len);
        if (header.nlmsg_seq != sequence) continue;  // not an answer to this request
        if (header.nlmsg_type == NLMSG_ERROR) return Parsed::kFailed;
        if (header.nlmsg_type == NLMSG_DONE) {
            // The end of a dump carries the dump's own error, if any.
            int error = 0;
            if (bodySize >= sizeof error) std::memcpy(&error, body, sizeof error);
            return error < 0 ? Parsed::kFailed : Parsed::kDone;
        }
        if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY || bodySize < sizeof(inet_diag_msg)) {
            return Parsed::kFailed;
        }
        inet_diag_msg socket;
        std::memcpy(&socket, body, sizeof socket);
        if (socket.idiag_state == TCP_LISTEN) ports->push_back(ntohs(socket.id.idiag_sport));
    }
    // A datagram holds whole messages; anything left over is not one.
    return at >= size ? Parsed::kMore : Parsed::kFailed;
}

bool dumpFamily(int fd, uint8_t family, uint32_t sequence, Clock::time_point deadline, std::vector<uint32_t>* ports) {
    if (!sendDump(fd, family, sequence)) return false;
    // The kernel fills datagrams of at most 32 KiB for a dump, so one
    // twice that size is never cut short.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (!awaitAnswer(fd, deadline)) return false;
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        switch (parseAnswers(buffer.data(), static_cast<std::size_t>(n), sequence, ports)) {
            case Parsed::kMore: break;
            case Parsed::kDone: return true;
            case Parsed::kFailed: return false;
        }
    }
}

}  // namespace

std::optional<std::vector<uint32_t>> listeningPortsBySockDiag(std::chrono::milliseconds deadline) {
    const Descriptor fd(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0) return std::nullopt;
    const Clock::time_point end = Clock::now() + deadline;
    std::vector<uint32_t> ports;
    uint32_t sequence = 0;
    for (const uint8_t family : {uint8_t{AF_INET}, uint8_t{AF_INET6}}) {
        if (!dumpFamily(fd.get(), family, ++sequence, end, &ports)) return std::nullopt;
    }
    return ports;
}

}  // namespace qeltcp
