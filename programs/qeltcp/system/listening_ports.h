// The TCP ports that sockets on this machine listen on, IPv4 and IPv6, as
// ranges for the range list: from the kernel's socket diagnostics over
// netlink, or, where those cannot be had, from its tables /proc/net/tcp
// and tcp6.
#ifndef QELTCP_LISTENING_PORTS_H
#define QELTCP_LISTENING_PORTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace qeltcp {

struct PortRange {
    uint32_t low;
    uint32_t high;
};

// The listening ports, sorted, with neighbouring ports joined into ranges.
// `procNet` is where the tables are read when netlink fails; a table that
// is missing (no IPv6) is passed over.
std::vector<PortRange> listeningPortRanges(const std::string& procNet = "/proc/net");

// The listening ports of the tables tcp and tcp6 in `procNet`.
std::vector<uint32_t> listeningPortsOfProc(const std::string& procNet);

// The local ports of the listening sockets in one table's text.
std::vector<uint32_t> listeningPortsOfTable(const std::string& table);

// The ports sorted, with neighbouring ports joined into ranges.
std::vector<PortRange> rangesOf(std::vector<uint32_t> ports);

// How many ports the ranges hold.
std::size_t portCount(const std::vector<PortRange>& ranges);

}  // namespace qeltcp

#endif
