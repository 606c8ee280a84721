// The kernel's ephemeral port range: a service port inside it may be taken
// by an outgoing connection before the service listens, unless the port is
// reserved. This says so, with the command that reserves it.
#ifndef QELTCP_EPHEMERAL_H
#define QELTCP_EPHEMERAL_H

#include <cstdint>
#include <optional>
#include <string>

#include "report.h"

namespace qeltcp {

struct EphemeralSettings {
    uint32_t low;
    uint32_t high;
    std::string reserved;  // the reserved ports list as the kernel shows it
};

// The settings from /proc/sys/net/ipv4; nullopt when they cannot be read.
std::optional<EphemeralSettings> readEphemeralSettings(const std::string& procSys = "/proc/sys");

// Whether a reserved ports list ("8080,9000-9010") holds the port.
bool listHolds(const std::string& reserved, uint32_t port);

// A notice when the port is inside the range and not reserved.
std::optional<Notice> ephemeralNotice(const EphemeralSettings& settings, uint32_t port);

// The same with the machine's settings.
std::optional<Notice> ephemeralNotice(uint32_t port);

}  // namespace qeltcp

#endif
