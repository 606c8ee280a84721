// Lookups in the system's services database.
#include "ops/service_db.h"

#include <arpa/inet.h>
#include <netdb.h>

namespace caproiftcp::servicedb {

bool tcpPort(const char* name, uint32_t* port) {
    const servent* entry = getservbyname(name, "tcp");
    if (entry == nullptr) return false;
    // s_port holds the port in network byte order, in an int.
    *port = ntohs(static_cast<uint16_t>(entry->s_port));
    return true;
}

bool nameKnown(const char* name) {
    return getservbyname(name, "tcp") != nullptr || getservbyname(name, "udp") != nullptr;
}

bool portKnown(uint32_t port) {
    // getservbyport takes the port in network byte order, in an int.
    const int wanted = static_cast<int>(htons(static_cast<uint16_t>(port)));
    return getservbyport(wanted, "tcp") != nullptr || getservbyport(wanted, "udp") != nullptr;
}

}  // namespace caproiftcp::servicedb
