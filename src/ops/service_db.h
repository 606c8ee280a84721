// Questions that the operations ask of the system's services database. A
// question about both protocols asks "tcp" first and "udp" only when "tcp"
// knows nothing; a lookup that fails inside the C library counts as
// finding nothing.
#ifndef CAPROIFTCP_SERVICE_DB_H
#define CAPROIFTCP_SERVICE_DB_H

#include <cstdint>

namespace caproiftcp::servicedb {

// The port, in host byte order, that the database gives `name` under
// "tcp"; false, with *port unchanged, when it knows none.
bool tcpPort(const char* name, uint32_t* port);

// Whether the database knows `name` under "udp".
bool udpNameKnown(const char* name);

// Whether the database knows `name` under "tcp" or "udp".
bool nameKnown(const char* name);

// Whether the database knows `port` (host byte order, at most 65535) under
// "tcp" or "udp".
bool portKnown(uint32_t port);

}  // namespace caproiftcp::servicedb

#endif
