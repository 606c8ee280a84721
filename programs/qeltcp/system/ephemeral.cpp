// The ephemeral port range, as the kernel shows it.
#include "ephemeral.h"

#include <sstream>

#include "text_file.h"

namespace qeltcp {

std::optional<EphemeralSettings> readEphemeralSettings(const std::string& procSys) {
    std::string error;
    const std::optional<std::string> range = readWholeFile(procSys + "/net/ipv4/ip_local_port_range", &error);
    if (!range) return std::nullopt;
    EphemeralSettings settings{};
    std::istringstream fields(*range);
    if (!(fields >> settings.low >> settings.high)) return std::nullopt;
    const std::optional<std::string> reserved = readWholeFile(procSys + "/net/ipv4/ip_local_reserved_ports", &error);
    settings.reserved = reserved ? trimmed(*reserved) : "";
    return settings;
}

bool listHolds(const std::string& reserved, uint32_t port) {
    std::istringstream items(reserved);
    std::string item;
    while (std::getline(items, item, ',')) {
        unsigned long low = 0;
        unsigned long high = 0;
        const std::size_t dash = item.find('-');
        try {
            low = std::stoul(item.substr(0, dash));
            high = dash == std::string::npos ? low : std::stoul(item.substr(dash + 1));
        } catch (const std::exception&) {
            continue;
        }
        if (low <= port && port <= high) return true;
    }
    return false;
}

}  // namespace qeltcp
