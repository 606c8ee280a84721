/*
 * Sets kernel port settings by plain writes below /proc/sys/net/ipv4 and holds ports with real
 * sockets. Both act on the network namespace the caller is in. So enterPrivateNetwork has to
 * succeed before the rest is used.
 */
#include "private_network.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace qeltest {
namespace {

void writeSysctl(const std::string& name, const std::string& value) {
    std::ofstream out("/proc/sys/net/ipv4/" + name);
    out << value << "\n";
    // The stream buffers the value, so a refusal by the kernel shows only once close() flushes it.
    out.close();
    ASSERT_TRUE(out) << "cannot set " << name << ": " << std::strerror(errno);
}

}  // namespace

void enterPrivateNetwork() {
    // Returns on failure, before the settings below could reach the namespace the process started
    // in.
    ASSERT_EQ(unshare(CLONE_NEWNET), 0) << "no network namespace: " << std::strerror(errno);
    setEphemeralRange("32768 60999");
    setReservedPorts("");
}

void setEphemeralRange(const std::string& range) { writeSysctl("ip_local_port_range", range); }

void setReservedPorts(const std::string& list) { writeSysctl("ip_local_reserved_ports", list); }

BoundSocket::BoundSocket(int type, uint16_t port) : fd_(socket(AF_INET, type, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    if (type == SOCK_STREAM) {
        EXPECT_EQ(listen(fd_, 1), 0) << std::strerror(errno);
    }
}

BoundSocket::~BoundSocket() { close(fd_); }

}  // namespace qeltest
