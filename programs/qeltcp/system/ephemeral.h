// The kernel's ephemeral port range and the ports reserved from it: a
// service port inside the range may be taken by an outgoing connection
// before the service listens, unless the port is reserved.
#ifndef QELTCP_EPHEMERAL_H
#define QELTCP_EPHEMERAL_H

#include <cstdint>
#include <optional>
#include <set>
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

// The ports of the live instance lines of a services file's text; of
// /etc/services as it is now (none when it cannot be read).
std::set<uint32_t> liveInstancePorts(const std::string& services);
std::set<uint32_t> liveInstancePorts();

// The reserved ports list that reserves each of `ports` that the ephemeral
// range holds, and keeps what is reserved already, merged into ranges in
// order: "8080,50000-50002,50010-50020". The kernel takes the list whole, so
// a command that sets it must name all of it. Items of the reserved list
// that are no numbers are passed over.
std::string reservingList(const EphemeralSettings& settings, const std::set<uint32_t>& ports);

}  // namespace qeltcp

#endif
