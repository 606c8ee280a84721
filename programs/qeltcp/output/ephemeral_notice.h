// The notice for a service port in the kernel's ephemeral port range
// (ephemeral.h) that is not reserved, with the command that reserves it.
#ifndef QELTCP_EPHEMERAL_NOTICE_H
#define QELTCP_EPHEMERAL_NOTICE_H

#include <cstdint>
#include <optional>
#include <vector>
#include <string>

#include "ephemeral.h"
#include "report.h"

namespace qeltcp {

// Its kind.
inline constexpr const char* kEphemeralPortNotice = "ephemeral-port";

// A notice when the port is inside the range and not reserved, with the
// command that reserves it and each of `instancePorts` in the range besides
// what is reserved already (reservingList), so that pasting the latest
// notice loses none of the instances' ports.
std::optional<Notice> ephemeralNotice(const EphemeralSettings& settings, uint32_t port,
                                      const std::vector<uint32_t>& instancePorts);

// The same with the machine's settings and the live instance lines of
// `services`, the file after an edit (under --dry-run, as it would be), or
// of /etc/services as it is now.
std::optional<Notice> ephemeralNotice(uint32_t port, const std::optional<std::string>& services = std::nullopt);

}  // namespace qeltcp

#endif
