// What the commented-out instance lines of /etc/services tell of the
// ports that instances had: the copy command never drops a line, so an
// instance's line that was deleted stays behind a "#", port and all.
#ifndef QELTCP_INSTANCE_HISTORY_H
#define QELTCP_INSTANCE_HISTORY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listening_ports.h"
#include "services_file.h"

namespace qeltcp {

// The instance's latest commented-out instance line (the last in the
// file) whose port gen could propose; nullopt when it has none.
std::optional<EntryLine> previousLine(const std::string& services, const std::string& instance);

// The ports from 50000 to 65533 of the commented-out instance lines of
// every other instance, as ranges, less those that a live line holds
// (which are taken anyway).
std::vector<PortRange> freedPortRanges(const std::string& services, const std::string& instance);

}  // namespace qeltcp

#endif
