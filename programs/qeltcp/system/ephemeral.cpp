// The ephemeral port range, as the kernel shows it.
#include "ephemeral.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "common/descriptor_io.h"
#include "port_list.h"
#include "text_file.h"

namespace qeltcp {

// The range decides the result: if its file can't be read or doesn't start with two numbers, there
// are no settings at all. The file holds both bounds separated by white space, so "32768 60999"
// gives low 32768 and high 60999.
std::optional<EphemeralSettings> readEphemeralSettings(const std::string& procSys) {
    std::string error;
    const std::optional<std::string> range = readWholeFile(procSys + "/net/ipv4/ip_local_port_range", &error);
    if (!range) return std::nullopt;
    EphemeralSettings settings{};
    std::istringstream fields(*range);
    if (!(fields >> settings.low >> settings.high)) return std::nullopt;
    // A reserved list that can't be read counts as empty here and its error is dropped;
    // readReservedPorts itself tells the two cases apart.
    settings.reserved = readReservedPorts(&error, procSys).value_or("");
    return settings;
}

std::optional<std::string> readReservedPorts(std::string* error, const std::string& procSys) {
    const std::optional<std::string> reserved = readWholeFile(reservedPortsPath(procSys), error);
    if (!reserved) return std::nullopt;
    return trimmed(*reserved);
}

bool listHolds(const std::string& reserved, uint32_t port) { return rangesHold(parsePortList(reserved), port); }

std::string listWith(const std::string& reserved, uint32_t port) {
    // The port joins as the one-port range {port, port}. What was reserved before has to be
    // carried along, because a write replaces the kernel's whole list.
    return portListText(unitedRanges(parsePortList(reserved), {{port, port}}));
}

std::string reservedPortsPath(const std::string& procSys) { return procSys + "/net/ipv4/ip_local_reserved_ports"; }

// One write of the whole list: the kernel takes it all, or refuses it
// all (EINVAL).
int writeReservedPorts(const std::string& list, const std::string& procSys) {
    // Without O_CREAT, a missing file comes back as ENOENT instead of being made.
    const int fd = open(reservedPortsPath(procSys).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int written = caproiftcp::writeWhole(fd, list + "\n");
    // The descriptor is closed even after a failed write, and the write's error, being the earlier
    // one, takes precedence.
    const int closed = close(fd) == 0 ? 0 : errno;
    return written != 0 ? written : closed;
}

}  // namespace qeltcp
