// The kernel's socket diagnostics over netlink (sock_diag, inet_diag), as
// `ss` asks for them: the local ports of the TCP sockets that listen, IPv4
// and IPv6, in this process's network namespace.
#ifndef QELTCP_SOCK_DIAG_H
#define QELTCP_SOCK_DIAG_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace qeltcp {

// How long the kernel is given to answer both dumps, all told.
inline constexpr std::chrono::milliseconds kSockDiagDeadline{2000};

// The ports, in the order the kernel gives them; nullopt when netlink
// cannot be used (no socket, a kernel without inet_diag, a refusal) or the
// dumps are not answered in full by the deadline.
std::optional<std::vector<uint32_t>> listeningPortsBySockDiag(std::chrono::milliseconds deadline = kSockDiagDeadline);

}  // namespace qeltcp

#endif
