// Lookups in the system's services database.
#include "ops/service_db.h"

#include <arpa/inet.h>
#include <netdb.h>

#include "common/service_port.h"

namespace caproiftcp::servicedb {

bool tcpPort(const char* name, uint32_t* port) { return servicePort(name, "tcp", port); }

bool udpNameKnown(const char* name) { return getservbyname(name, "udp") != nullptr; }

bool nameKnown(const char* name) { return getservbyname(name, "tcp") != nullptr || udpNameKnown(name); }

bool portKnown(uint32_t port) {
    // getservbyport takes the port in network byte order, in an int.
    const int wanted = static_cast<int>(htons(static_cast<uint16_t>(port)));
    return getservbyport(wanted, "tcp") != nullptr || getservbyport(wanted, "udp") != nullptr;
}

}  // namespace caproiftcp::servicedb
