// The ports that sockets on this machine are bound to, from the kernel's
// socket tables in /proc/net (tcp, tcp6, udp, udp6), as ranges for the
// range list.
#ifndef QELTCP_BOUND_PORTS_H
#define QELTCP_BOUND_PORTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace qeltcp {

struct PortRange {
    uint32_t low;
    uint32_t high;
};

// Local ports of every socket in the tables, in any state, sorted and with
// neighbouring ports joined into ranges. A table that is missing (no IPv6)
// is passed over.
std::vector<PortRange> boundPortRanges(const std::string& procNet = "/proc/net");

// The local ports of one table's text.
std::vector<uint32_t> portsOfTable(const std::string& table);

// The ports sorted, with neighbouring ports joined into ranges.
std::vector<PortRange> rangesOf(std::vector<uint32_t> ports);

// How many ports the ranges hold.
std::size_t portCount(const std::vector<PortRange>& ranges);

}  // namespace qeltcp

#endif
