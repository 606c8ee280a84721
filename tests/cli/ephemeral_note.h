// The notice qeltcp prints for a port in the kernel's ephemeral range
// (32768-60999 in the tests' network namespace) that is not reserved, with
// the list its command sets: the port, the other instance ports in the
// range, and what is reserved already.
#ifndef QELTEST_EPHEMERAL_NOTE_H
#define QELTEST_EPHEMERAL_NOTE_H

#include <string>

namespace qeltest {

// As text, wrapped as qeltcp wraps it.
inline std::string note(unsigned port, const std::string& list) {
    return "  note: port " + std::to_string(port) +
           " lies in the kernel's ephemeral port range 32768-60999 and\n"
           "        is not reserved, so an outgoing connection may take it before the\n"
           "        instance listens on it. To reserve it and the other instance ports,\n"
           "        keeping what is reserved:\n"
           "        sysctl -w net.ipv4.ip_local_reserved_ports=" +
           list + "\n";
}
inline std::string note(unsigned port) { return note(port, std::to_string(port)); }

// As JSON's notice object.
inline std::string jsonNote(unsigned port, const std::string& list) {
    return R"({"kind":"ephemeral-port","text":"port )" + std::to_string(port) +
           R"( lies in the kernel's ephemeral port range 32768-60999 and is not reserved, so an outgoing )"
           R"(connection may take it before the instance listens on it. To reserve it and the other instance )"
           R"(ports, keeping what is reserved:","command":"sysctl -w net.ipv4.ip_local_reserved_ports=)" +
           list + R"("})";
}

}  // namespace qeltest

#endif
