// A network namespace of the test program's own, so that the bound ports
// and the ephemeral port settings that qeltcp reads are the test's alone.
#ifndef QELTEST_PRIVATE_NETWORK_H
#define QELTEST_PRIVATE_NETWORK_H

#include <cstdint>
#include <string>

namespace qeltest {

// Moves the test program (and the programs it starts later) into a new
// network namespace with the ephemeral range 32768-60999 and nothing
// reserved. Fails the test when that cannot be done.
void enterPrivateNetwork();

// Replaces the reserved ports list ("50000", "40000-40010", "").
void setReservedPorts(const std::string& list);

// The namespace's ephemeral range, "LOW HIGH" (32768 60999 as it starts).
void setEphemeralRange(const std::string& range);

// A socket bound to a port on every address, listening when it is TCP.
class BoundSocket {
public:
    BoundSocket(int type, uint16_t port);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int fd_;
};

}  // namespace qeltest

#endif
