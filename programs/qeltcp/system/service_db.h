// What the system's services database answers, asked as the plug-in asks
// it (getservbyname, getservbyport).
#ifndef QELTCP_SERVICE_DB_H
#define QELTCP_SERVICE_DB_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qeltcp {

// The port that the database gives `name` under `protocol` ("tcp", "udp").
std::optional<uint32_t> databasePort(const std::string& name, const char* protocol);

// The entry that the database has for a port, under "tcp" or else "udp".
struct PortEntry {
    std::string name;
    std::vector<std::string> aliases;
    std::string protocol;

    bool isNamed(const std::string& other) const;
};
std::optional<PortEntry> databaseEntryOfPort(uint32_t port);

}  // namespace qeltcp

#endif
