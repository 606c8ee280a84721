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

// The list with the port added, as the kernel takes it whole: what is
// reserved already, and the port.
std::string listWith(const std::string& reserved, uint32_t port);

// The reserved ports list alone; nullopt, with `error` saying why, when
// it cannot be read.
std::optional<std::string> readReservedPorts(std::string* error, const std::string& procSys = "/proc/sys");

// Replaces the reserved ports list of this process's network namespace
// ("" for none): 0, or the errno of the failing step.
int writeReservedPorts(const std::string& list, const std::string& procSys = "/proc/sys");

// Where the list is, for messages.
std::string reservedPortsPath(const std::string& procSys = "/proc/sys");

}  // namespace qeltcp

#endif
