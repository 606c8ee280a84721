// Questions to the services database.
#include "service_db.h"

#include <arpa/inet.h>
#include <netdb.h>

#include "common/service_port.h"

namespace qeltcp {

// Looks up the services database both ways, from name to port and from port to entry, with nullopt
// when nothing matches. The C library may reuse its storage at the next query, so the entry's
// strings are copied into a PortEntry before it is returned.
std::optional<uint32_t> databasePort(const std::string& name, const char* protocol) {
    uint32_t port = 0;
    if (!caproiftcp::servicePort(name.c_str(), protocol, &port)) return std::nullopt;
    return port;
}

bool PortEntry::isNamed(const std::string& other) const {
    if (other == name) return true;
    for (const std::string& alias : aliases) {
        if (other == alias) return true;
    }
    return false;
}

std::optional<PortEntry> databaseEntryOfPort(uint32_t port) {
    // Without this check the 16-bit cast below would turn 65537 into port 1.
    if (port > UINT16_MAX) return std::nullopt;
    for (const char* protocol : {"tcp", "udp"}) {
        const servent* entry = getservbyport(static_cast<int>(htons(static_cast<uint16_t>(port))), protocol);
        if (entry == nullptr) continue;
        PortEntry found{entry->s_name, {}, protocol};
        for (char** alias = entry->s_aliases; alias != nullptr && *alias != nullptr; ++alias) {
            found.aliases.emplace_back(*alias);
        }
        return found;
    }
    return std::nullopt;
}

}  // namespace qeltcp
