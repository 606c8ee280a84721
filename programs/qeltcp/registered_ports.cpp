// Listing the services database's ports.
#include "registered_ports.h"

#include <netdb.h>

#include <cstdint>
#include <cstring>

#include "common/service_port.h"

namespace qeltcp {
namespace {

// The ports that gen tries.
constexpr uint32_t kFirstProposedPort = 50000;
// Both ends belong to the range: 50000 and 65533 are kept, 49999 and 65534 are not.
constexpr uint32_t kLastProposedPort = 65533;

bool tcpOrUdp(const char* proto) {
    return proto != nullptr && (std::strcmp(proto, "tcp") == 0 || std::strcmp(proto, "udp") == 0);
}

}  // namespace

std::vector<PortRange> registeredPortRanges() {
    std::vector<uint32_t> ports;
    // Rewinds the listing, whose position is shared by the whole process; another walk with
    // getservent at the same time would disturb this one.
    setservent(0);
    while (const servent* entry = getservent()) {
        const uint32_t port = caproiftcp::hostPort(*entry);
        if (tcpOrUdp(entry->s_proto) && port >= kFirstProposedPort && port <= kLastProposedPort) {
            // A port with both a tcp and a udp entry goes in twice, in database order.
            ports.push_back(port);
        }
    }
    endservent();
    return rangesOf(std::move(ports));
}

}  // namespace qeltcp
