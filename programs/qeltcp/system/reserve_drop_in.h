// The sysctl drop-in of qeltcp reserve, which keeps the ports of the live
// instance lines out of the kernel's ephemeral range from boot on: its
// place, its text, and its reading by reserve and the doctor.
//
// The kernel takes the reserved ports list whole, and of the files that
// set it at boot the last one counts; so the drop-in sets the whole list,
// the ports reserved besides included, and records apart which of them it
// holds for instances, so that reserve can tell the ports it put there
// from those it only kept.
#ifndef QELTCP_RESERVE_DROP_IN_H
#define QELTCP_RESERVE_DROP_IN_H

#include <optional>
#include <string>
#include <vector>

#include "listening_ports.h"

namespace qeltcp {

inline constexpr const char kSysctlDir[] = "/etc/sysctl.d";
inline constexpr const char kReserveDropInName[] = "60-qel-instance-ports.conf";
inline constexpr const char kReserveDropInPath[] = "/etc/sysctl.d/60-qel-instance-ports.conf";
inline constexpr const char kReservedPortsKey[] = "net.ipv4.ip_local_reserved_ports";

// A drop-in as read.
struct DropIn {
    // The reserved ports it sets; nullopt when it sets none.
    std::optional<std::vector<PortRange>> setting;
    // Whether that setting is a list the kernel takes.
    bool settingWellFormed = true;
    // The instance ports it was written for; nullopt when it does not say
    // (then reserve takes none of its ports away).
    std::optional<std::vector<PortRange>> instancePorts;
};

DropIn parseDropIn(const std::string& text);

// The drop-in that sets `setting`, written for `instancePorts`.
std::string dropInText(const std::vector<PortRange>& setting, const std::vector<PortRange>& instancePorts);

// The reserved ports once reserve is done: those reserved now, but the
// ports that the drop-in held for instances and no instance has now, and
// every live instance port.
std::vector<PortRange> reservedAfter(const std::vector<PortRange>& running, const std::optional<DropIn>& old,
                                     const std::vector<PortRange>& live);

}  // namespace qeltcp

#endif
