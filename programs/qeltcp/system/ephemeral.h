// The kernel's ephemeral port range and the ports reserved from it: a
// service port inside the range may be taken by an outgoing connection
// before the service listens, unless the port is reserved.
#ifndef QELTCP_EPHEMERAL_H
#define QELTCP_EPHEMERAL_H

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace qeltcp

#endif
