// Reading the kernel's socket tables.
#include "bound_ports.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "text_file.h"

namespace qeltcp {

// Lines after the heading: "  0: 0100007F:1F90 00000000:0000 0A ...", the
// local address's port in hex behind its colon.
std::vector<uint32_t> portsOfTable(const std::string& table) {
    std::vector<uint32_t> ports;
    const std::vector<std::string> lines = splitLines(table);
    // Starts at 1 to pass over the heading; an empty table gives no ports.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string slot;
        std::string local;
        if (!(fields >> slot >> local)) continue;
        const std::size_t colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        // The digits are hexadecimal: "0100007F:1F90" gives 0x1F90, port 8080. Text without digits
        // gives 0, which the next test drops.
        const unsigned long port = std::strtoul(local.c_str() + colon + 1, nullptr, 16);
        if (port != 0 && port <= 65535) ports.push_back(static_cast<uint32_t>(port));
    }
    return ports;
}

std::vector<PortRange> boundPortRanges(const std::string& procNet) {
    std::vector<uint32_t> ports;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
        std::string error;
        const std::optional<std::string> text = readWholeFile(procNet + "/" + table, &error);
        // A table that cannot be read adds nothing and its error is not passed on, so an empty
        // result may also mean that none could be read.
        if (!text) continue;
        const std::vector<uint32_t> more = portsOfTable(*text);
        ports.insert(ports.end(), more.begin(), more.end());
    }
    return rangesOf(std::move(ports));
}

std::vector<PortRange> rangesOf(std::vector<uint32_t> ports) {
    // std::unique drops only neighbouring duplicates, so the sort must come first. A port found in
    // both tcp and udp would otherwise open a second range.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    std::vector<PortRange> ranges;
    for (uint32_t port : ports) {
        // 80, 81 and 443 become 80-81 and 443-443.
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
    // Both ends belong to a range, hence the 1: 80-81 and 443-443 count 3. Overlapping ranges
    // would be counted twice; those from rangesOf never overlap.
    for (const PortRange& range : ranges) count += range.high - range.low + 1;
    return count;
}

}  // namespace qeltcp
