// The ephemeral port's notice.
#include "ephemeral_notice.h"

#include "services_file.h"
#include "text_file.h"

namespace qeltcp {

// Decides whether a port needs a notice and builds the sysctl command for it. This form works from
// the values given; the other gathers them from the kernel's settings and the services text. With
// a range of 32768-60999, an unreserved 50001 gets a notice and 1433 does not.
std::optional<Notice> ephemeralNotice(const EphemeralSettings& settings, uint32_t port,
                                      const std::vector<uint32_t>& instancePorts) {
    if (port < settings.low || port > settings.high || listHolds(settings.reserved, port)) {
        return std::nullopt;
    }
    const std::string p = std::to_string(port);
    Notice notice;
    notice.kind = kEphemeralPortNotice;
    notice.text = "port " + p + " lies in the kernel's ephemeral port range " + std::to_string(settings.low) + "-" +
                  std::to_string(settings.high) +
                  " and is not reserved, so an outgoing connection may take it before the "
                  "instance listens on it. To reserve it and the other instance ports, keeping what is reserved:";
    std::vector<uint32_t> ports = instancePorts;
    ports.push_back(port);
    // The sysctl replaces the whole list, so the ports already reserved have to be in the command
    // too.
    notice.command = "sysctl -w net.ipv4.ip_local_reserved_ports=" + reservingList(settings, ports);
    return notice;
}

std::optional<Notice> ephemeralNotice(uint32_t port, const std::optional<std::string>& services) {
    const std::optional<EphemeralSettings> settings = readEphemeralSettings();
    if (!settings) return std::nullopt;
    std::string error;
    const std::optional<std::string> text = services ? services : readWholeFile(kServicesPath, &error);
    // If the services text cannot be read, the notice is still made, with no other instance ports.
    return ephemeralNotice(*settings, port, text ? liveInstancePorts(*text) : std::vector<uint32_t>{});
}

}  // namespace qeltcp
