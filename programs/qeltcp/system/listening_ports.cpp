// The listening ports, by netlink first: one dump the kernel has already
// filtered costs a fraction of formatting and parsing every socket of the
// machine as text in /proc.
#include "listening_ports.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "sock_diag.h"
#include "text_file.h"

namespace qeltcp {

// Lines after the heading: "  0: 0100007F:1F90 00000000:0000 0A ...", the
// local address's port in hex behind its colon, the state after the remote
// address; 0A is LISTEN.
std::vector<uint32_t> listeningPortsOfTable(const std::string& table) {
    std::vector<uint32_t> ports;
    const std::vector<std::string> lines = splitLines(table);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string slot;
        std::string local;
        std::string remote;
        std::string state;
        if (!(fields >> slot >> local >> remote >> state) || state != "0A") continue;
        const std::size_t colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        const unsigned long port = std::strtoul(local.c_str() + colon + 1, nullptr, 16);
        if (port != 0 && port <= 65535) ports.push_back(static_cast<uint32_t>(port));
    }
    return ports;
}

std::vector<uint32_t> listeningPortsOfProc(const std::string& procNet) {
    std::vector<uint32_t> ports;
    for (const char* table : {"tcp", "tcp6"}) {
        std::string error;
        const std::optional<std::string> text = readWholeFile(procNet + "/" + table, &error);
        if (!text) continue;
        const std::vector<uint32_t> more = listeningPortsOfTable(*text);
        ports.insert(ports.end(), more.begin(), more.end());
    }
    return ports;
}

std::vector<PortRange> listeningPortRanges(const std::string& procNet) {
    std::optional<std::vector<uint32_t>> ports = listeningPortsBySockDiag();
    if (!ports) ports = listeningPortsOfProc(procNet);
    return rangesOf(std::move(*ports));
}

std::vector<PortRange> rangesOf(std::vector<uint32_t> ports) {
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    std::vector<PortRange> ranges;
    for (uint32_t port : ports) {
        if (!ranges.empty() && ranges.back().high + 1 == port) {
            ranges.back().high = port;
        } else {
            ranges.push_back({port, port});
        }
    }
    return ranges;
}

std::size_t portCount(const std::vector<PortRange>& ranges) {
    std::size_t count = 0;
    for (const PortRange& range : ranges) count += range.high - range.low + 1;
    return count;
}

}  // namespace qeltcp
