// Listing the services database's ports.
#include "registered_ports.h"

#include <netdb.h>

#include <cstdint>
#include <cstring>

#include "common/proposed_ports.h"
#include "common/service_port.h"
#include "services_file.h"

namespace qeltcp {
namespace {

// Collects proposable ports from two sources, the services database and the lines of a services
// text, and has rangesOf turn each collection into ranges. The database walk moves a cursor that
// the whole process shares, so no other getservent walk may run in between.
bool tcpOrUdp(const char* proto) {
    return proto != nullptr && (std::strcmp(proto, "tcp") == 0 || std::strcmp(proto, "udp") == 0);
}

}  // namespace

std::vector<PortRange> registeredPortRanges() {
    std::vector<uint32_t> ports;
    // Starts at the first entry even if an earlier walk stopped midway.
    setservent(0);
    while (const servent* entry = getservent()) {
        const uint32_t port = caproiftcp::hostPort(*entry);
        if (tcpOrUdp(entry->s_proto) && caproiftcp::isProposedPort(port)) {
            ports.push_back(port);
        }
    }
    endservent();
    return rangesOf(std::move(ports));
}

std::vector<PortRange> heldPortRanges(const std::string& services) {
    std::vector<uint32_t> ports;
    forEachEntryLine(services, [&](const EntryLine& line) {
        const uint32_t port = portOf(line);
        if (!line.commentedOut && caproiftcp::isProposedPort(port)) ports.push_back(port);
    });
    return rangesOf(std::move(ports));
}

}  // namespace qeltcp
