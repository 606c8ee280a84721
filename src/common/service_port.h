// A name's port in the system's services database, as the plug-in and
// qeltcp both ask for it, and an entry's port as both read it.
#ifndef CAPROIFTCP_SERVICE_PORT_H
#define CAPROIFTCP_SERVICE_PORT_H

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdint>

namespace caproiftcp {

// An entry's port in host byte order: s_port holds it in network byte
// order, in an int.
inline uint32_t hostPort(const servent& entry) { return ntohs(static_cast<uint16_t>(entry.s_port)); }

// The port, in host byte order, that the database gives `name` under
// `proto` ("tcp" or "udp"): one getservbyname. False, with *port
// unchanged, when it knows none.
inline bool servicePort(const char* name, const char* proto, uint32_t* port) {
    const servent* entry = getservbyname(name, proto);
    if (entry == nullptr) return false;
    *port = hostPort(*entry);
    return true;
}

}  // namespace caproiftcp

#endif
