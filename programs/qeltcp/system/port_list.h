// Ports as the kernel's lists write them ("8080,50000-50009"), as
// ip_local_reserved_ports shows and takes them: the one reading and
// writing of that form, for the note on an ephemeral port, the doctor and
// qeltcp reserve. The ranges are those of listening_ports.h.
#ifndef QELTCP_PORT_LIST_H
#define QELTCP_PORT_LIST_H

#include <cstdint>
#include <string>
#include <vector>

#include "listening_ports.h"

namespace qeltcp {

// The ranges of a list, sorted and joined; items that are no port or
// range of ports (0 to 65535, low before high) are passed over, and
// `wellFormed`, when given, says whether there was none.
std::vector<PortRange> parsePortList(const std::string& text, bool* wellFormed = nullptr);

// The ranges as a list: "8080,50000-50009"; "" for none.
std::string portListText(const std::vector<PortRange>& ranges);

// Whether the ranges hold the port.
bool rangesHold(const std::vector<PortRange>& ranges, uint32_t port);

// The ports of either, and the ports of `from` that `taken` does not hold.
std::vector<PortRange> unitedRanges(const std::vector<PortRange>& a, const std::vector<PortRange>& b);
std::vector<PortRange> rangesWithout(const std::vector<PortRange>& from, const std::vector<PortRange>& taken);

}  // namespace qeltcp

#endif
