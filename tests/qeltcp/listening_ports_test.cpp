// The listening ports that --avoid-listening counts, from real sockets in
// the test's own network namespace: the kernel's netlink dump and its
// tables in /proc agree, and see TCP listeners of both families only.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "listening_ports.h"
#include "private_network.h"
#include "sock_diag.h"

namespace qeltcp {

// Opens six sockets on known ports and checks that only the three TCP listeners are reported, by
// the netlink dump, by the tables in /proc/net and as merged ranges. The private network must be
// entered before the first socket is made, since a socket belongs to the namespace it was created
// in. The Socket objects keep their ports until the test ends. This operator stands outside the
// unnamed namespace so that std::vector's comparison finds it by argument-dependent lookup.
bool operator==(const PortRange& a, const PortRange& b) { return a.low == b.low && a.high == b.high; }

namespace {

// A socket bound to a port on every address of its family.
class Socket {
public:
    Socket(int family, int type, uint16_t port, bool listening, bool v6only = true)
        : fd_(socket(family, type | SOCK_CLOEXEC, 0)) {
        EXPECT_GE(fd_, 0) << std::strerror(errno);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            const int only = v6only ? 1 : 0;
            // Set either way, so that the result does not hang on the system's default, and before
            // bind, after which Linux refuses to change it.
            EXPECT_EQ(setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only), 0);
            sockaddr_in6 six{};
            six.sin6_family = AF_INET6;
            six.sin6_port = htons(port);
            six.sin6_addr = in6addr_any;
            std::memcpy(&address, &six, sizeof six);
            length = sizeof six;
        } else {
            sockaddr_in four{};
            four.sin_family = AF_INET;
            four.sin_port = htons(port);
            four.sin_addr.s_addr = htonl(INADDR_ANY);
            std::memcpy(&address, &four, sizeof four);
            length = sizeof four;
        }
        EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), length), 0)
            << port << ": " << std::strerror(errno);
        if (listening) {
            EXPECT_EQ(listen(fd_, 1), 0) << std::strerror(errno);
        }
    }
    ~Socket() { close(fd_); }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

private:
    int fd_;
};

// The order in which the kernel lists sockets is not the order of their ports.
std::vector<uint32_t> sorted(std::vector<uint32_t> ports) {
    std::sort(ports.begin(), ports.end());
    return ports;
}

TEST(ListeningPortsTest, NetlinkAndProcSeeTheTcpListenersOfBothFamilies) {
    qeltest::enterPrivateNetwork();
    const Socket tcp4(AF_INET, SOCK_STREAM, 50010, true);
    const Socket tcp6(AF_INET6, SOCK_STREAM, 50011, true);
    // Takes IPv4 connections too, yet its port must be listed once, not once for each family.
    const Socket dual(AF_INET6, SOCK_STREAM, 50012, true, false);
    // Bound but without listen(), so its port is in use and still must not be counted.
    const Socket notListening(AF_INET, SOCK_STREAM, 50013, false);
    const Socket udp4(AF_INET, SOCK_DGRAM, 50014, false);
    const Socket udp6(AF_INET6, SOCK_DGRAM, 50015, false);
    const std::vector<uint32_t> expected = {50010, 50011, 50012};

    const std::optional<std::vector<uint32_t>> byNetlink = listeningPortsBySockDiag();
    // Stops here if there is no value, as the next line dereferences it; an empty list would be a
    // different answer.
    ASSERT_TRUE(byNetlink.has_value()) << "the netlink dump failed";
    EXPECT_EQ(sorted(*byNetlink), expected);
    EXPECT_EQ(sorted(listeningPortsOfProc("/proc/net")), expected);
    // The three ports are neighbours, so they come back as one range with both ends included.
    EXPECT_EQ(listeningPortRanges(), (std::vector<PortRange>{{50010, 50012}}));
}

}  // namespace
}  // namespace qeltcp
