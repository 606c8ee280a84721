// Lookups in the system's services database, "tcp" before "udp".
#include "ops/service_db.h"

#include <arpa/inet.h>
#include <netdb.h>

namespace caproiftcp::servicedb {

bool nameKnown(const char* name) {
    return getservbyname(name, "tcp") != nullptr || getservbyname(name, "udp") != nullptr;
}

bool portKnown(uint32_t port) {
    // getservbyport takes the port in network byte order, in an int.
    const int wanted = static_cast<int>(htons(static_cast<uint16_t>(port)));
    return getservbyport(wanted, "tcp") != nullptr || getservbyport(wanted, "udp") != nullptr;
}

}  // namespace caproiftcp::servicedb
