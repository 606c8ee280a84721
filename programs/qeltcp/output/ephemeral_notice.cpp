// The ephemeral port's notice.
#include "ephemeral_notice.h"

namespace qeltcp {

std::optional<Notice> ephemeralNotice(const EphemeralSettings& settings, uint32_t port) {
    if (port < settings.low || port > settings.high || listHolds(settings.reserved, port)) {
        return std::nullopt;
    }
    const std::string p = std::to_string(port);
    Notice notice;
    notice.kind = "ephemeral-port";
    notice.text = "port " + p + " lies in the kernel's ephemeral port range " + std::to_string(settings.low) + "-" +
                  std::to_string(settings.high) +
                  " and is not reserved, so an outgoing connection may take it before the "
                  "instance listens on it. To reserve it:";
    // The kernel takes the whole list at once: keep what is reserved already.
    notice.command = "sysctl -w net.ipv4.ip_local_reserved_ports=" + listWith(settings.reserved, port);
    return notice;
}

std::optional<Notice> ephemeralNotice(uint32_t port) {
    const std::optional<EphemeralSettings> settings = readEphemeralSettings();
    if (!settings) return std::nullopt;
    return ephemeralNotice(*settings, port);
}

}  // namespace qeltcp
